// The puzzle commands against a stand-in for the host's checker: what the lesson reads
// from a check, how a vectors wait follows the board, and the score it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lesson_fixture.h"

namespace {

using sim_tutorial::runtime::TutorialRuntime;
using sim_tutorial::testing::start_node;
using sim_tutorial::testing::WarningCapture;
using sim_tutorial::types::LessonScore;
using sim_tutorial::types::PromptState;
using sim_tutorial::types::VectorsCheck;

// Leaves the transistor count unset, and the first test expects it to read as 0 in the line shown.
const VectorsCheck kFailing{.passed = false, .message = "tick 10: OUT expected 1, got 0"};
// No message is set, so a line that prints it shows nothing there: "true:  (4 transistors)" has
// two spaces where the text would stand.
const VectorsCheck kPassing{.passed = true, .transistors = 4, .cells = 71, .response_ticks = 2};

// The board the host would check, reduced to the verdict it gives, and the tables asked for.
struct FakeHost {
  // Read afresh at each check, so a test can change it between two edits to play a board that has
  // changed.
  VectorsCheck verdict = kFailing;
  // Gets one entry per check, so its size also counts how often the lesson asked.
  std::vector<std::string> asked;
};

// The callback keeps a reference to `host`, so the host must outlive the returned lesson; each
// test declares it first for that reason.
TutorialRuntime start(std::string_view body, FakeHost& host) {
  auto created = TutorialRuntime::create(start_node(body), [&host](std::string_view name) {
    host.asked.emplace_back(name);
    return host.verdict;
  });
  // An ASSERT would not compile here, since it returns without a value and this function returns a
  // lesson.
  EXPECT_TRUE(created.has_value());
  return std::move(created).value();
}

TEST(VectorsCommands, CheckVectorsPutsTheVerdictInTheScriptsVariables) {
  struct Case {
    VectorsCheck verdict;
    const char* shown;
  };
  const Case cases[] = {
      {kFailing, "false: tick 10: OUT expected 1, got 0 (0 transistors)"},
      {kPassing, "true:  (4 transistors)"},
  };
  for (const Case& c : cases) {
    // A new host for each case keeps `asked` down to the one check that case makes.
    FakeHost host{c.verdict, {}};
    TutorialRuntime lesson =
        start("<<check_vectors xor>>\n{$check_passed}: {$check_message} ({$check_transistors} transistors)", host);
    EXPECT_EQ(host.asked, std::vector<std::string>{"xor"});
    ASSERT_EQ(lesson.prompt.state, PromptState::Line);
    EXPECT_EQ(lesson.line_text, c.shown);
  }
}

TEST(VectorsCommands, ATableThatCannotBeUsedIsAWarningAndAFailedCheck) {
  WarningCapture warnings;
  // `table_broken` sets this apart from a board that merely fails: the message goes out as a
  // warning, prefixed with the command and table name, while the script still sees "false".
  FakeHost host{{.passed = false, .message = "the lesson has no table xor.vectors", .table_broken = true}, {}};
  TutorialRuntime lesson = start("<<check_vectors xor>>\n{$check_passed}", host);
  EXPECT_EQ(lesson.line_text, "false");
  EXPECT_EQ(warnings.take(), std::vector<std::string>{"check_vectors xor: the lesson has no table xor.vectors"});

  // Without a host to ask, the check fails the same way.
  auto alone = TutorialRuntime::create(start_node("<<check_vectors xor>>\n{$check_passed}"));
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(alone->line_text, "false");
  EXPECT_EQ(warnings.take().size(), 1u);
}

TEST(VectorsCommands, AVectorsWaitShowsTheFailingRowUntilAnEditMakesItPass) {
  FakeHost host;
  TutorialRuntime lesson = start("Build it. #wait_prompt\n<<wait_for vectors_pass half_adder-2>>\nDone", host);
  ASSERT_EQ(lesson.prompt.state, PromptState::Wait);
  EXPECT_EQ(lesson.prompt.wait_condition.table, "half_adder-2");
  EXPECT_EQ(lesson.prompt.wait_text, "Build it. Not yet: tick 10: OUT expected 1, got 0.");
  EXPECT_EQ(lesson.check_message, "tick 10: OUT expected 1, got 0");

  // Another failing row replaces the first on the panel.
  host.verdict.message = "tick 15: OUT expected 0, got 1";
  // Taken before the edit because the prompt stays a Wait throughout; only a growing serial tells
  // that its text was replaced.
  const uint64_t serial = lesson.prompt_serial;
  lesson.board_changed();
  EXPECT_EQ(lesson.prompt.wait_text, "Build it. Not yet: tick 15: OUT expected 0, got 1.");
  EXPECT_GT(lesson.prompt_serial, serial);

  host.verdict = kPassing;
  lesson.board_changed();
  ASSERT_EQ(lesson.prompt.state, PromptState::Line);
  EXPECT_EQ(lesson.line_text, "Done");
  EXPECT_EQ(lesson.check_message, "");
  // Three checks: one as the wait began, which gave the first "Not yet" text, then one for each of
  // the two edits.
  EXPECT_EQ(host.asked.size(), 3u);

  // Once past the wait, edits no longer run checks.
  lesson.board_changed();
  EXPECT_EQ(host.asked.size(), 3u);
}

TEST(VectorsCommands, ABoardThatAlreadyPassesNeedsNoWait) {
  FakeHost host{kPassing, {}};
  TutorialRuntime lesson = start("Build it. #wait_prompt\n<<wait_for vectors_pass xor>>\nDone", host);
  ASSERT_EQ(lesson.prompt.state, PromptState::Line);
  EXPECT_EQ(lesson.line_text, "Done");
}

TEST(VectorsCommands, ShowScoreReportsThePassingDesign) {
  FakeHost host{kPassing, {}};
  // The wait passes as it begins, with no edit, and that check's figures are what `show_score`
  // reports.
  TutorialRuntime lesson = start("<<wait_for vectors_pass xor>>\n<<show_score>>\nNext", host);
  ASSERT_EQ(lesson.prompt.state, PromptState::Line);
  EXPECT_EQ(lesson.line_text, "Your design: 4 transistors in 71 cells, answering within 2 ticks.");
  EXPECT_EQ(lesson.score, (LessonScore{4, 71, 2}));

  // A failing check has no score to show.
  WarningCapture warnings;
  FakeHost failing;
  TutorialRuntime unsolved = start("<<check_vectors xor>>\n<<show_score>>\nNext", failing);
  // The refused `show_score` adds no line of its own, so the script runs straight on to "Next".
  EXPECT_EQ(unsolved.line_text, "Next");
  EXPECT_FALSE(unsolved.score.has_value());
  EXPECT_EQ(warnings.take().size(), 1u);
}

TEST(VectorsCommands, AStoppedSimulationDuringAWaitForLevelsBringsTheRunHint) {
  FakeHost host;
  TutorialRuntime lesson =
      start("<<highlight settings>>\nWatch OUT. #wait_prompt\n<<wait_for port_high 4 0>>\nLit", host);
  ASSERT_EQ(lesson.prompt.state, PromptState::Wait);
  lesson.set_sim_running(false);
  EXPECT_EQ(lesson.prompt.wait_text, "Watch OUT. The simulation is stopped: press Run (or Enter) to start it.");
  // There is one highlight at a time, so the hint's run button displaces the script's settings
  // highlight while the simulation is stopped.
  EXPECT_EQ(lesson.element_highlight, sim_tutorial::runtime::kRunStopElement);

  // Running again takes the hint away and gives the lesson's own highlight back.
  lesson.set_sim_running(true);
  EXPECT_EQ(lesson.prompt.wait_text, "Watch OUT.");
  // Slot 1 is `kSettingsSlot`, the one `<<highlight settings>>` names.
  EXPECT_EQ(lesson.element_highlight, uint8_t{1});

  // Waits that no level decides carry no hint.
  TutorialRuntime tool_wait = start("Pick it. #wait_prompt\n<<wait_for tool_metal>>\nok", host);
  // `tool_metal` is a `ToolSelected` wait, which a stopped simulation does not hold up, so neither
  // text nor highlight changes.
  tool_wait.set_sim_running(false);
  EXPECT_EQ(tool_wait.prompt.wait_text, "Pick it.");
  EXPECT_FALSE(tool_wait.element_highlight.has_value());
}

TEST(VectorsCommands, AWaitThatBeginsWhileStoppedShowsTheHintAtOnce) {
  FakeHost host;
  TutorialRuntime lesson = start("First\nWatch OUT. #wait_prompt\n<<wait_for levels 4 0 high>>\nLit", host);
  lesson.set_sim_running(false);
  ASSERT_EQ(lesson.prompt.state, PromptState::Line);
  // The stop arrives while a plain line is showing, so the lesson must remember it until the wait
  // begins.
  EXPECT_FALSE(lesson.element_highlight.has_value());
  ASSERT_TRUE(sim_tutorial::testing::click(lesson, 640.0f, 40.0f));
  ASSERT_EQ(lesson.prompt.state, PromptState::Wait);
  // This script sets no highlight itself, so the glow can only come from the hint.
  EXPECT_EQ(lesson.element_highlight, sim_tutorial::runtime::kRunStopElement);
  EXPECT_TRUE(lesson.prompt.wait_text.ends_with("press Run (or Enter) to start it."));
}

}  // namespace
