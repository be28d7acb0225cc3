/*
 * Exercises the command line from arguments to printed text. Tables of argument lists go through
 * parse_command_line and are compared with a whole CommandLine or an exact error message. The
 * listing tests run list_lessons into string streams, against a course from the test data or one
 * written to a scratch directory, and compare the output together with the exit status.
 */
#include "sim_shell/runtime/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using sim_shell::runtime::command_line::CommandLine;
using sim_shell::runtime::command_line::parse_command_line;
using Action = CommandLine::Action;

// One accepted command line and its expected result; board_file has a default so that rows without
// one can leave it out.
struct Case {
  std::vector<std::string> args;
  Action action;
  std::optional<std::string> lesson;
  std::optional<std::string> board_file = std::nullopt;
};

// Covers both spellings of --lesson, values containing spaces or "=", and help given after other
// valid arguments.
TEST(ParseCommandLine, EveryOptionForm) {
  const std::vector<Case> cases = {
      {{}, Action::Run, std::nullopt},
      {{"--lesson", "wires"}, Action::Run, "wires"},
      {{"--lesson=wires"}, Action::Run, "wires"},
      {{"--lesson", "./my lesson"}, Action::Run, "./my lesson"},
      {{"--lesson=a=b"}, Action::Run, "a=b"},
      {{"board.json"}, Action::Run, std::nullopt, "board.json"},
      {{"/home/me/My Boards/latch.json"}, Action::Run, std::nullopt, "/home/me/My Boards/latch.json"},
      {{"board.json", "-h"}, Action::Help, std::nullopt},
      {{"--list-lessons"}, Action::ListLessons, std::nullopt},
      {{"--version"}, Action::Version, std::nullopt},
      {{"--help"}, Action::Help, std::nullopt},
      {{"-h"}, Action::Help, std::nullopt},
      // Help wins over the rest of a valid command line.
      {{"--lesson", "wires", "--help"}, Action::Help, std::nullopt},
      {{"--version", "-h"}, Action::Help, std::nullopt},
  };
  for (const Case& c : cases) {
    auto parsed = parse_command_line(c.args);
    // Must be an ASSERT: the next line dereferences the result, which holds a value only on
    // success.
    ASSERT_TRUE(parsed) << ::testing::PrintToString(c.args) << ": " << parsed.error();
    // The parentheses around the braced CommandLine keep the preprocessor from splitting the
    // macro's arguments at its commas.
    EXPECT_EQ(*parsed, (CommandLine{c.action, c.lesson, c.board_file})) << ::testing::PrintToString(c.args);
  }
}

// Rows with two options matter for precedence: an unknown option beats --help, and exclusive
// options are refused in either order.
TEST(ParseCommandLine, UsageErrors) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--lesson"}, "--lesson needs a lesson directory or name"},
      {{"--lesson="}, "--lesson needs a lesson directory or name"},
      {{"--lesson", ""}, "--lesson needs a lesson directory or name"},
      {{"--lesson", "a", "--lesson=b"}, "--lesson is given twice"},
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"--lessons=wires"}, "unknown option \"--lessons=wires\""},
      {{"a.json", "b.json"}, "unexpected argument \"b.json\" (only one board file can be opened)"},
      {{"--help", "--bogus"}, "unknown option \"--bogus\""},
      {{"--version", "--list-lessons"}, "a board file, --lesson, --list-lessons and --version cannot be combined"},
      {{"--lesson", "wires", "--version"}, "a board file, --lesson, --list-lessons and --version cannot be combined"},
      {{"board.json", "--lesson", "wires"}, "a board file, --lesson, --list-lessons and --version cannot be combined"},
      {{"--list-lessons", "board.json"}, "a board file, --lesson, --list-lessons and --version cannot be combined"},
  };
  for (const auto& [args, error] : cases) {
    auto parsed = parse_command_line(args);
    // Stops the test on an unexpected success, since reading the error below needs a failed
    // result.
    ASSERT_FALSE(parsed) << ::testing::PrintToString(args);
    EXPECT_EQ(parsed.error(), error);
  }
  EXPECT_EQ(sim_shell::runtime::command_line::usage_error_text("unknown option \"-x\""),
            "kelvari: unknown option \"-x\"\nTry 'kelvari --help' for more information.\n");
  EXPECT_EQ(sim_shell::runtime::command_line::kUsageExitStatus, 2);
}

// Searches for each spelling as it must appear in the help, so rewording an entry there can fail
// this test.
TEST(CommandLineTexts, HelpListsEveryOptionAndVersionNamesTheProgram) {
  const std::string help(sim_shell::runtime::command_line::help_text());
  for (const char* option : {"FILE", "--lesson DIR_OR_NAME", "--lesson=DIR_OR_NAME", "--list-lessons", "-h, --help",
                             "--version", "Exit status"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(sim_shell::runtime::command_line::version_text(), "kelvari 0.1.0");
}

TEST(ListLessons, NameAndTitleInCourseOrder) {
  std::ostringstream out, err;
  const int status =
      sim_shell::runtime::command_line::list_lessons(fs::path(KELVARI_TEST_LESSONS) / "course", out, err);
  EXPECT_EQ(status, 0);
  // The column is as wide as "second", 6, plus 2 spaces: "first" gets 6 - 5 + 2 = 3 spaces and
  // "second" gets 2.
  EXPECT_EQ(out.str(), "first   A wire and a port\nsecond  An empty board\n");
  EXPECT_EQ(err.str(), "");
}

TEST(ListLessons, FinishedLessonsAreMarkedWithTheirBestDesign) {
  std::ostringstream out, err;
  sim_shell::lessons::Progress progress;
  // "elsewhere" is not a lesson of this course; it must leave no trace in the output, and "first"
  // must stay unmarked.
  progress.finished = {"second", "elsewhere"};
  // The values are transistors, cells and ticks, in the order of the struct's fields.
  progress.best["second"] = {4, 71, 2};
  EXPECT_EQ(
      sim_shell::runtime::command_line::list_lessons(fs::path(KELVARI_TEST_LESSONS) / "course", out, err, progress), 0);
  EXPECT_EQ(out.str(),
            "first   A wire and a port\n"
            "second  An empty board  [finished] best: 4 transistors, 71 cells, 2 ticks\n");
}

TEST(ListLessons, ABrokenLessonIsReportedAndTheRestListed) {
  sim_shell::testing::ScratchDir course;
  sim_shell::testing::write_file(course / "course.json", R"({"lessons": ["broken", "fine"]})");
  // The directory exists but stays empty, so loading fails on its missing lesson.json rather than
  // on the directory.
  fs::create_directory(course / "broken");
  fs::create_directory(course / "fine");
  sim_shell::testing::write_file(course / "fine" / "lesson.json", R"({"title": "Fine", "start_running": false})");
  sim_shell::testing::write_file(course / "fine" / "lesson.txt", "title: Start\n---\nHi\n===\n");
  std::ostringstream out, err;
  EXPECT_EQ(sim_shell::runtime::command_line::list_lessons(course.path(), out, err), 1);
  // Four spaces, because the unreadable "broken" still sets the width: 6 - 4 + 2.
  EXPECT_EQ(out.str(), "fine    Fine\n");
  EXPECT_EQ(err.str(),
            "kelvari: " + (course / "broken" / "lesson.json").string() + ": cannot read: No such file or directory\n");

  std::ostringstream no_out, no_err;
  // Here course.json itself cannot be read, so the call ends with status 1 before any lesson is
  // tried.
  EXPECT_EQ(sim_shell::runtime::command_line::list_lessons(course / "missing", no_out, no_err), 1);
  EXPECT_NE(no_err.str().find("course.json: cannot read"), std::string::npos) << no_err.str();
}

}  // namespace
