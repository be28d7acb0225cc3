/*
 * Tests the loading of lessons and the record of progress. Loading is checked on the sample course
 * and on a scratch lesson that starts out valid and is then damaged in one way at a time, with the
 * exact error often compared. Because load_lesson stops at its first fault, tests that go through
 * several faults repair one before they make the next. The progress tests at the end work in
 * memory, on Progress values and JSON text.
 */
#include "sim_shell/lessons/lesson.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "sim_core/board/board.h"
#include "sim_core/board/json.h"
#include "sim_shell/lessons/progress.h"

namespace {

namespace fs = std::filesystem;
using sim_shell::lessons::Lesson;
using sim_shell::lessons::load_lesson;
using sim_shell::lessons::parse_lesson_info;
using sim_shell::testing::ScratchDir;
using sim_shell::testing::write_file;

const fs::path kCourse = fs::path(KELVARI_TEST_LESSONS) / "course";

TEST(LoadLesson, ReadsAllThreeFiles) {
  auto lesson = load_lesson(kCourse / "first");
  ASSERT_TRUE(lesson) << lesson.error();
  EXPECT_EQ(lesson->title, "A wire and a port");
  EXPECT_TRUE(lesson->start_running);
  // The script is handed on byte for byte; the loader does not parse it.
  EXPECT_EQ(lesson->script_text, *sim_shell::testing::read_file(kCourse / "first" / "lesson.txt"));
  EXPECT_EQ(lesson->board_text, *sim_shell::testing::read_file(kCourse / "first" / "board.json"));
}

TEST(LoadLesson, WithoutBoardFileTheBoardIsEmpty) {
  auto lesson = load_lesson(kCourse / "second");
  ASSERT_TRUE(lesson) << lesson.error();
  EXPECT_FALSE(lesson->start_running);
  // Parsing the text proves that the loader supplies a real empty board document and not just an
  // empty string.
  auto board = sim_core::board::from_json(lesson->board_text);
  ASSERT_TRUE(board);
  EXPECT_EQ(board->size(), 0u);
}

// One row of the table below: a label for failure messages, the JSON to parse, and the start of
// the expected error.
struct InfoCase {
  const char* name;
  const char* text;
  const char* error;  // empty: accepted
};

TEST(ParseLessonInfo, AcceptsOnlyATitleAndAStartFlag) {
  const std::vector<InfoCase> cases = {
      {"good", R"({"title": "Wires", "start_running": false})", ""},
      {"not json", R"({"title": "Wires",)", "invalid JSON: "},
      {"not an object", R"(["Wires", true])", "expected an object with \"title\" and \"start_running\", got an array"},
      {"missing title", R"({"start_running": true})", "missing key \"title\""},
      {"missing flag", R"({"title": "Wires"})", "missing key \"start_running\""},
      {"empty title", R"({"title": "", "start_running": true})", "\"title\" must be a non-empty string, got a string"},
      {"number title", R"({"title": 7, "start_running": true})", "\"title\" must be a non-empty string, got a number"},
      {"two-line title", R"({"title": "a\nb", "start_running": true})", "\"title\" must be one line"},
      {"string flag", R"({"title": "Wires", "start_running": "yes"})",
       "\"start_running\" must be true or false, got a string"},
      {"unknown key", R"({"title": "Wires", "start_running": true, "speed": 2})",
       "unknown key \"speed\" (expected \"title\" and \"start_running\")"},
      {"repeated key", R"({"title": "Wires", "title": "Again", "start_running": true})",
       "key \"title\" is given twice"},
  };
  for (const InfoCase& c : cases) {
    auto info = parse_lesson_info(c.text);
    // Accepted rows must use the title "Wires", which is compared below.
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(info) << c.name << ": " << info.error();
      EXPECT_EQ(info->title, "Wires");
    } else {
      ASSERT_FALSE(info) << c.name;
      // rfind from position 0 can match only at the start, so this is a prefix test. The row for
      // broken JSON needs it, as the rest of that message comes from the JSON library.
      EXPECT_EQ(info.error().rfind(c.error, 0), 0u) << c.name << ": " << info.error();
    }
  }
}

// Sets up a minimal valid lesson, with no board and no tables, in a scratch directory. GoogleTest
// builds a new fixture object for each test, so damage done in one does not reach the next.
class LessonDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_ / "lesson.json", R"({"title": "Scratch", "start_running": false})");
    write_file(dir_ / "lesson.txt", "title: Start\n---\nHi\n===\n");
  }
  sim_core::Expected<Lesson, std::string> load() { return load_lesson(dir_.path()); }
  // Gives the path as it appears at the front of the loader's error messages.
  std::string path(const char* name) const { return (dir_ / name).string(); }

  ScratchDir dir_;
};

// Follows the order of load_lesson: lesson.json is read and parsed before lesson.txt is opened, so
// it has to be valid again before faults in the script can show.
TEST_F(LessonDirectory, ErrorsNameTheFileAtFault) {
  fs::remove(dir_ / "lesson.json");
  EXPECT_EQ(load().error(), path("lesson.json") + ": cannot read: No such file or directory");

  write_file(dir_ / "lesson.json", R"({"title": true, "start_running": false})");
  EXPECT_EQ(load().error(), path("lesson.json") + ": \"title\" must be a non-empty string, got a boolean");

  write_file(dir_ / "lesson.json", "{");
  EXPECT_EQ(load().error().rfind(path("lesson.json") + ": invalid JSON: ", 0), 0u) << load().error();

  write_file(dir_ / "lesson.json", R"({"title": "Scratch", "start_running": false})");
  fs::remove(dir_ / "lesson.txt");
  EXPECT_EQ(load().error(), path("lesson.txt") + ": cannot read: No such file or directory");

  // The name now exists but is a directory, which is a different error from a missing file.
  fs::create_directory(dir_ / "lesson.txt");
  EXPECT_EQ(load().error(), path("lesson.txt") + ": not a regular file");
}

TEST_F(LessonDirectory, VectorsTablesComeWithTheLessonWithinTheirBounds) {
  write_file(dir_ / "xor.vectors", "# tick A | OUT\n0 0 | 0\n");
  write_file(dir_ / "half-adder_2.vectors", "t");
  // Lacks the .vectors ending, so it must be ignored and not refused.
  write_file(dir_ / "notes.txt", "not a table");
  auto lesson = load();
  ASSERT_TRUE(lesson) << lesson.error();
  // The keys are file names without their ending: "half-adder_2.vectors" becomes "half-adder_2".
  EXPECT_EQ(lesson->tables,
            (std::map<std::string, std::string>{{"half-adder_2", "t"}, {"xor", "# tick A | OUT\n0 0 | 0\n"}}));

  // Loads again and looks for a part of the error. A failed ASSERT inside leaves only this lambda,
  // so the checks after it still run.
  const auto refused = [&](const std::string& expected_part) {
    auto again = load();
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().find(expected_part), std::string::npos) << again.error();
  };
  // One byte over the limit for a table.
  write_file(dir_ / "big.vectors", std::string(sim_shell::lessons::kMaxVectorsTableBytes + 1, '#'));
  refused("big.vectors");
  // Each bad file is removed before the next case, because directory order is unspecified and
  // either fault could be met first.
  fs::remove(dir_ / "big.vectors");
  write_file(dir_ / "odd name.vectors", "t");
  refused("a table's name takes letters, digits, _ and - only");
  fs::remove(dir_ / "odd name.vectors");
  // These 16 files join the two valid tables from above, making 18, so the limit is passed in
  // whatever order they are listed.
  for (size_t i = 0; i < sim_shell::lessons::kMaxVectorsTables; ++i) {
    write_file(dir_ / ("t" + std::to_string(i) + ".vectors"), "t");
  }
  refused("more than 16 vectors tables");
}

// The successor comes from course.json in the parent directory, which load_lesson finds by itself
// from the lesson's path.
TEST(LoadLesson, ALessonOfACourseKnowsTheLessonAfterIt) {
  auto first = load_lesson(kCourse / "first");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->next_lesson, std::optional<std::string>("second"));
  auto last = load_lesson(kCourse / "second");
  ASSERT_TRUE(last) << last.error();
  // The last lesson of the list has no successor.
  EXPECT_EQ(last->next_lesson, std::nullopt);
}

TEST_F(LessonDirectory, OversizedFilesAreRefused) {
  // A run of "x" is enough here, since the loader checks the script's size and encoding but not
  // its form.
  write_file(dir_ / "lesson.txt", std::string(sim_shell::lessons::kMaxScriptBytes, 'x'));
  ASSERT_TRUE(load()) << "a script of exactly the limit is read";
  write_file(dir_ / "lesson.txt", std::string(sim_shell::lessons::kMaxScriptBytes + 1, 'x'));
  // The limit is 1048576 bytes, so the file one byte larger is reported as 1048577.
  EXPECT_EQ(load().error(), path("lesson.txt") + ": too large (1048577 bytes, at most 1048576 bytes)");

  // The script is read before the board, so its error would hide the board's if it were not
  // repaired first.
  write_file(dir_ / "lesson.txt", "title: Start\n---\nHi\n===\n");
  write_file(dir_ / "board.json", std::string(sim_shell::lessons::kMaxBoardBytes + 1, ' '));
  EXPECT_EQ(load().error(), path("board.json") + ": too large (1048577 bytes, at most 1048576 bytes)");

  write_file(dir_ / "board.json", "{}");
  // Blanks alone are not valid JSON either, but the size is refused before the text reaches the
  // parser. With a limit of 65536, the message gives 65537.
  write_file(dir_ / "lesson.json", std::string(sim_shell::lessons::kMaxLessonInfoBytes + 1, ' '));
  EXPECT_EQ(load().error(), path("lesson.json") + ": too large (65537 bytes, at most 65536 bytes)");
}

TEST_F(LessonDirectory, ABoardThatIsThereButUnreadableIsAnError) {
  // Only a missing board means the empty board.
  fs::create_directory(dir_ / "board.json");
  EXPECT_EQ(load().error(), path("board.json") + ": not a regular file");
}

TEST_F(LessonDirectory, APipeInPlaceOfAFileIsRefusedWithoutWaiting) {
  fs::remove(dir_ / "lesson.txt");
  // Nothing opens the pipe for writing, so a blocking open for reading would wait forever and this
  // test would hang instead of failing.
  ASSERT_EQ(::mkfifo((dir_ / "lesson.txt").c_str(), 0600), 0);
  EXPECT_EQ(load().error(), path("lesson.txt") + ": not a regular file");
}

TEST_F(LessonDirectory, TextsMustBeUtf8) {
  // The byte E9 opens a three-byte sequence in UTF-8, but a newline follows where a continuation
  // byte is needed.
  write_file(dir_ / "lesson.txt", "title: Start\n---\nH\xE9\n===\n");
  EXPECT_EQ(load().error(), path("lesson.txt") + ": not UTF-8 text");
  // Valid two-byte and four-byte sequences, showing that text beyond ASCII is accepted.
  write_file(dir_ / "lesson.txt", "title: Start\n---\nH\xC3\xA9 \xF0\x9F\x92\xA1\n===\n");
  EXPECT_TRUE(load());
}

}  // namespace

namespace progress_tests {

using sim_shell::lessons::LessonBest;
using sim_shell::lessons::Progress;

// Follows one Progress through a series of results, checking after each whether record_finished
// reports a change, and then sends it through JSON and back.
TEST(LessonProgress, RoundTripsAndKeepsTheBestDesign) {
  Progress progress;
  EXPECT_TRUE(sim_shell::lessons::record_finished(progress, "wires", std::nullopt));
  // The lesson is already in the set and no design is given, so nothing changes.
  EXPECT_FALSE(sim_shell::lessons::record_finished(progress, "wires", std::nullopt));
  EXPECT_TRUE(sim_shell::lessons::record_finished(progress, "xor", LessonBest{6, 80, 2}));
  // Fewer transistors win, then fewer cells; a worse design changes nothing.
  EXPECT_TRUE(sim_shell::lessons::record_finished(progress, "xor", LessonBest{4, 90, 3}));
  // Equal on transistors, but 95 cells lose to 90; the lower tick count is never compared.
  EXPECT_FALSE(sim_shell::lessons::record_finished(progress, "xor", LessonBest{4, 95, 1}));
  // 71 cells beat 90, although ticks rise from 3 to 9.
  EXPECT_TRUE(sim_shell::lessons::record_finished(progress, "xor", LessonBest{4, 71, 9}));
  EXPECT_EQ(progress.best.at("xor"), (LessonBest{4, 71, 9}));

  auto read = sim_shell::lessons::progress_from_json(sim_shell::lessons::progress_to_json(progress));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, progress);
}

TEST(LessonProgress, ADamagedFileSaysWhatIsWrong) {
  // Pairs of damaged text and a part of the expected error. Each row after the first two breaks
  // one rule, and the fields checked before it are valid, since parsing stops at the first fault.
  const std::pair<const char*, const char*> cases[] = {
      {"{", "invalid JSON"},
      {"[]", "expected an object"},
      {R"({"version": 2, "finished": [], "best": {}})", "\"version\" must be 1"},
      {R"({"version": 1, "finished": [3], "best": {}})", "\"finished\" must be a list of lesson names"},
      {R"({"version": 1, "finished": []})", "\"best\" must be an object"},
      {R"({"version": 1, "finished": [], "best": {"xor": {"transistors": -1, "cells": 1, "ticks": 1}}})",
       "best[\"xor\"].transistors must be a whole number"},
      {R"({"version": 1, "finished": [], "best": {"xor": 4}})", "best[\"xor\"] must be an object"},
  };
  for (const auto& [text, error] : cases) {
    auto read = sim_shell::lessons::progress_from_json(text);
    ASSERT_FALSE(read) << text;
    // Searches for a part only, because the JSON library and the longer messages add more text
    // around it.
    EXPECT_NE(read.error().find(error), std::string::npos) << text << ": " << read.error();
  }
}

}  // namespace progress_tests
