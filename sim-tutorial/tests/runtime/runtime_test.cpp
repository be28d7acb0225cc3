/*
 * Runs short lesson scripts through a TutorialRuntime and checks the public state each step
 * leaves: the prompt, its text and options, the failure and the logged warnings. A lesson from
 * started() already stands at its first prompt or its end; from there advance_to_next_prompt(),
 * notify() or pointer events move it on. Pointer events carry the same window size that the tests
 * hand to compute_layout(), so points taken from a layout hit what the runtime tests against.
 * Where warnings are checked, the WarningCapture is made before the lesson, because starting can
 * already log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lesson_fixture.h"

namespace {

using sim_tutorial::runtime::PointerEvent;
using sim_tutorial::runtime::PointerPhase;
using sim_tutorial::runtime::TutorialError;
using sim_tutorial::runtime::TutorialRuntime;
using sim_tutorial::testing::click;
using sim_tutorial::testing::kHeight;
using sim_tutorial::testing::kWidth;
using sim_tutorial::testing::start_node;
using sim_tutorial::testing::started;
using sim_tutorial::testing::WarningCapture;
using sim_tutorial::types::PromptState;
using sim_tutorial::types::TutorialEvent;
using sim_tutorial::types::TutorialOption;
using sim_tutorial::types::WaitKind;

// At 1280 x 720 the panel spans x 230 to 1050 from y 12 down; a one-line Line prompt
// without a button ends at y 96.
constexpr float kPanelCentreX = 640.0f;
// Lies between the panel's top at 12 and its lowest bottom edge of 96, so it hits the panel
// whatever the prompt's text. The point below is clear of even the tallest panel, which ends at 12
// + 0.38 * 720 = 285.6.
constexpr float kInsidePanelY = 40.0f;
constexpr float kBelowPanelY = 600.0f;

// Leaves the finger at the event's default, so successive calls count as the same finger. The
// overload taking a GestureStep sets it.
bool offer(TutorialRuntime& lesson, PointerPhase phase, float x, float y) {
  return lesson.intercept_pointer_event(PointerEvent{phase, x, y, kWidth, kHeight});
}

TEST(TutorialRuntime, LinesCarryTheirSpeakerAndTheDialogueEndsFinished) {
  WarningCapture warnings;
  TutorialRuntime lesson = started(start_node("Ada: Hello there, {1 + 2} times.\nNo speaker here."));
  EXPECT_EQ(lesson.prompt.state, PromptState::Line);
  EXPECT_EQ(lesson.line_text, "Hello there, 3 times.");
  EXPECT_EQ(lesson.speaker, "Ada");
  lesson.advance_to_next_prompt();
  EXPECT_EQ(lesson.line_text, "No speaker here.");
  // The speaker belongs to one line: the next line without a name resets it to nullopt instead of
  // keeping "Ada".
  EXPECT_EQ(lesson.speaker, std::nullopt);
  lesson.advance_to_next_prompt();
  EXPECT_EQ(lesson.prompt.state, PromptState::Finished);
  EXPECT_FALSE(lesson.failure.has_value());
  EXPECT_TRUE(warnings.take().empty());
  // Finished is final.
  lesson.advance_to_next_prompt();
  EXPECT_EQ(lesson.prompt.state, PromptState::Finished);
}

TEST(TutorialRuntime, StopEndsTheLessonNormally) {
  TutorialRuntime lesson = started(start_node("<<stop>>\nnever shown"));
  EXPECT_EQ(lesson.prompt.state, PromptState::Finished);
  // A stopped lesson and a failed one both end as Finished; only the failure field tells them
  // apart.
  EXPECT_FALSE(lesson.failure.has_value());
}

TEST(TutorialRuntime, LoadingStartsTheLessonWithoutPullingAnything) {
  auto loaded = TutorialRuntime::load(start_node("<<clear_board>>\nHello."));
  ASSERT_TRUE(loaded) << loaded.error().message();
  // load() stops before the first statement, so the command ahead of the line has left no action
  // yet. create(), by contrast, runs on to the first prompt.
  EXPECT_EQ(loaded->prompt.state, PromptState::Idle);
  EXPECT_TRUE(loaded->actions.empty());
  loaded->advance_to_next_prompt();
  EXPECT_EQ(loaded->prompt.state, PromptState::Line);
  // One advance runs through the command to the line, and the command's action is gathered on the
  // way for the host to carry out.
  EXPECT_EQ(loaded->actions.size(), 1u);
}

TEST(TutorialRuntime, CreationReportsCompileAndStartFailuresApart) {
  auto broken = TutorialRuntime::create("title: Start\n---\n<<if true>>\n===\n");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().stage, TutorialError::Stage::Compile);
  // Only the start of the message is compared, because the position in the script follows the
  // colon.
  EXPECT_TRUE(broken.error().message().starts_with("parse error at <source>:")) << broken.error().message();

  // This script compiles, as its one node is well formed. It fails a stage later, when the runtime
  // looks for a node named Start.
  auto no_start = TutorialRuntime::create("title: Begin\n---\nHello\n===\n");
  ASSERT_FALSE(no_start);
  EXPECT_EQ(no_start.error().stage, TutorialError::Stage::Start);
  EXPECT_EQ(no_start.error().message(), "unknown node 'Start'");
}

TEST(TutorialRuntime, RunTimeErrorsEndTheLessonWithAWarning) {
  WarningCapture warnings;
  TutorialRuntime lesson = started(start_node("First.\n<<set $x = 5 % 0>>\nNever."));
  // The error lies behind the first line, so starting succeeds and the modulo is reached only by
  // this advance.
  lesson.advance_to_next_prompt();
  EXPECT_EQ(lesson.prompt.state, PromptState::Finished);
  EXPECT_EQ(warnings.take(), std::vector<std::string>{"tutorial runtime failed: protocol violation: modulo by zero"});
  // The failure keeps the bare message, while the log line puts "tutorial runtime failed: " before
  // it.
  ASSERT_TRUE(lesson.failure.has_value());
  EXPECT_EQ(lesson.failure->message(), "protocol violation: modulo by zero");
}

// A lesson that never reaches a prompt must not freeze the program that runs it.
TEST(TutorialRuntime, EndlessDetoursFailAfterTheEventLimit) {
  // None of these scripts stops at a prompt. In the second, both text lines are tagged and are
  // held back for a later prompt, so passing them must not count as reaching one. The third goes
  // round through a detour instead of a plain jump.
  const char* const loops[] = {
      "title: Start\n---\n<<jump Start>>\n===\n",
      "title: Start\n---\nNext #ui_continue\nWait here. #wait_prompt\n<<frobnicate>>\n<<jump Start>>\n===\n",
      "title: Start\n---\n<<detour Loop>>\n===\ntitle: Loop\n---\n<<jump Start>>\n===\n",
  };
  for (const char* loop : loops) {
    SCOPED_TRACE(loop);
    WarningCapture warnings;
    TutorialRuntime lesson = started(loop);
    EXPECT_EQ(lesson.prompt.state, PromptState::Finished);
    const std::vector<std::string> logged = warnings.take();
    ASSERT_FALSE(logged.empty());
    // Other warnings may have been logged on the way round, so only the last one is compared. The
    // check before it keeps back() off an empty vector.
    EXPECT_EQ(logged.back(), "tutorial runtime failed: protocol violation: no prompt after 100000 events");
    ASSERT_TRUE(lesson.failure.has_value());
    EXPECT_EQ(lesson.failure->message(), "protocol violation: no prompt after 100000 events");
  }
}

TEST(TutorialRuntime, LongButFiniteRunsReachTheirPrompt) {
  // The count goes from 1 to 3000 and the jump is taken 2999 times, which must stay under the
  // limit of 100000 events. Setup is never jumped to; its declaration gives $n the 0 that the
  // first addition starts from.
  TutorialRuntime lesson = started(
      "title: Start\n---\n<<set $n = $n + 1>>\n<<if $n < 3000>>\n<<jump Start>>\n<<endif>>\nCounted {$n}.\n===\n"
      "title: Setup\n---\n<<declare $n = 0>>\n===\n");
  EXPECT_EQ(lesson.prompt.state, PromptState::Line);
  EXPECT_EQ(lesson.line_text, "Counted 3000.");
}

TEST(TutorialRuntime, ContinueCaptionMakesAButtonOnlyItAdvances) {
  TutorialRuntime lesson = started(start_node("Got it #ui_continue\nPaint a wire.\nNext line."));
  ASSERT_EQ(lesson.prompt.state, PromptState::Line);
  EXPECT_EQ(lesson.line_text, "Paint a wire.");
  EXPECT_EQ(lesson.continue_label, "Got it");
  const auto layout = lesson.compute_layout(kWidth, kHeight);
  ASSERT_TRUE(layout.has_continue);

  // Five pixels in from the corner is on the panel but off the button. The click is consumed, so
  // it does not reach the board, yet the line stays.
  EXPECT_TRUE(click(lesson, layout.panel.x0 + 5.0f, layout.panel.y0 + 5.0f)) << "the panel swallows the click";
  EXPECT_EQ(lesson.line_text, "Paint a wire.");

  EXPECT_TRUE(click(lesson, layout.continue_button.center_x(), layout.continue_button.center_y()));
  EXPECT_EQ(lesson.line_text, "Next line.");
  // The caption served one line only. With it gone the layout has no button, and the click below
  // may land anywhere on the panel.
  EXPECT_EQ(lesson.continue_label, "");
  EXPECT_TRUE(click(lesson, kPanelCentreX, kInsidePanelY)) << "without a button the whole panel continues";
  EXPECT_EQ(lesson.prompt.state, PromptState::Finished);
}

TEST(TutorialRuntime, WaitPromptLineBecomesTheWaitText) {
  // The script holds back both a caption and a wait text before the first wait. The wait takes the
  // text and drops the caption.
  TutorialRuntime lesson = started(start_node(
      "Skip #ui_continue\nPick the via. #wait_prompt\n<<wait_for tool_via>>\nWell done.\n<<wait_for placed_via>>"));
  ASSERT_EQ(lesson.prompt.state, PromptState::Wait);
  EXPECT_EQ(lesson.prompt.wait_text, "Pick the via.");
  EXPECT_EQ(lesson.continue_label, "") << "a wait has no Continue button";
  EXPECT_EQ(lesson.pending_wait_prompt, std::nullopt);

  // The parameter is the number of the chosen tool. The event's kind matches here, but 0 is not
  // the via's number, so the wait holds until 3 arrives.
  lesson.notify(TutorialEvent::ToolSelected, 0);  // Metal
  EXPECT_EQ(lesson.prompt.state, PromptState::Wait);
  lesson.notify(TutorialEvent::ToolSelected, 3);  // Via
  EXPECT_EQ(lesson.prompt.state, PromptState::Line);
  EXPECT_EQ(lesson.line_text, "Well done.");

  lesson.advance_to_next_prompt();
  ASSERT_EQ(lesson.prompt.state, PromptState::Wait);
  EXPECT_EQ(lesson.prompt.wait_condition.kind, WaitKind::PlacedVia);
  EXPECT_EQ(lesson.prompt.wait_text, "") << "the wait prompt text is used once";
}

struct NotifyCase {
  const char* condition;
  TutorialEvent event;
  // Compared only where the condition names a choice, as with a tool, a port kind or a mode. The
  // rows with 77 and 9 show that other waits advance whatever it holds.
  uint8_t parameter;
  bool advances;
};

TEST(TutorialRuntime, NotifyAdvancesOnlyOnTheAwaitedEvent) {
  // Conditions on cells and port levels are met by BoardConditionMet alone: placing a via does not
  // settle "cell_has_via 1 1", since the event does not say where it was placed. In the same way
  // BoardConditionMet does not settle "placed_port".
  const NotifyCase cases[] = {
      {"tool_via", TutorialEvent::ToolSelected, 3, true},
      {"tool_via", TutorialEvent::ToolSelected, 0, false},
      {"tool_via", TutorialEvent::PortKindSelected, 3, false},
      {"port_kind_clock", TutorialEvent::PortKindSelected, 2, true},
      {"port_kind_clock", TutorialEvent::ModeSelected, 2, false},
      {"mode_select", TutorialEvent::ModeSelected, 2, true},
      {"mode_select", TutorialEvent::ModeSelected, 1, false},
      {"placed_metal", TutorialEvent::PlacedMetal, 77, true},
      {"placed_metal", TutorialEvent::PlacedVia, 0, false},
      {"placed_port", TutorialEvent::PlacedPort, 0, true},
      {"placed_port", TutorialEvent::BoardConditionMet, 0, false},
      {"sim_stopped", TutorialEvent::SimStopped, 0, true},
      {"sim_stopped", TutorialEvent::SimRunning, 0, false},
      {"cell_has_metal 0 0 east west", TutorialEvent::BoardConditionMet, 0, true},
      {"cell_has_via 1 1", TutorialEvent::BoardConditionMet, 9, true},
      {"cell_has_via 1 1", TutorialEvent::PlacedVia, 0, false},
      {"port_high 1 1", TutorialEvent::BoardConditionMet, 0, true},
      {"erased", static_cast<TutorialEvent>(12), 0, false},
  };
  for (const NotifyCase& c : cases) {
    SCOPED_TRACE(std::string(c.condition) + " / event " + std::to_string(static_cast<int>(c.event)));
    // Each case needs its own lesson, because a matching event moves it past the wait.
    TutorialRuntime lesson = started(start_node("<<wait_for " + std::string(c.condition) + ">>\nDone."));
    ASSERT_EQ(lesson.prompt.state, PromptState::Wait);
    lesson.notify(c.event, c.parameter);
    EXPECT_EQ(lesson.prompt.state, c.advances ? PromptState::Line : PromptState::Wait);
  }
}

TEST(TutorialRuntime, NotifyOutsideAWaitIsIgnored) {
  TutorialRuntime lesson = started(start_node("Read me.\n<<wait_for placed_metal>>"));
  // This is the very event the next wait asks for, but it comes while the line is still showing.
  // It must not carry the reader past text that has not been continued.
  lesson.notify(TutorialEvent::PlacedMetal, 0);
  EXPECT_EQ(lesson.prompt.state, PromptState::Line);
  EXPECT_EQ(lesson.line_text, "Read me.");
}

// Red's guard is false, yet the option is still offered, marked unavailable. It keeps index 0 and
// its row, so Blue and Green stay at 1 and 2.
constexpr const char* kChoice =
    "title: Start\n---\n-> Red <<if false>>\n    Red.\n-> Blue\n    Blue.\n-> Green\n    Green.\n===\n";

TEST(TutorialRuntime, OptionRowsChooseOnlyAvailableOptions) {
  TutorialRuntime lesson = started(kChoice);
  ASSERT_EQ(lesson.prompt.state, PromptState::Options);
  EXPECT_EQ(lesson.options, (std::vector<TutorialOption>{{"Red", false}, {"Blue", true}, {"Green", true}}));
  // Taken once for all three clicks: the first two leave the prompt as it is, so the rows stay
  // where they were.
  const auto rows = lesson.compute_layout(kWidth, kHeight).option_rows;
  ASSERT_EQ(rows.size(), 3u);

  EXPECT_TRUE(click(lesson, rows[0].rect.center_x(), rows[0].rect.center_y())) << "lands on the panel";
  EXPECT_EQ(lesson.prompt.state, PromptState::Options) << "an unavailable option is not chosen";
  // Rows are 36 high and start 44 apart, which leaves a gap of 8. Four below a row's bottom edge
  // is the middle of that gap.
  EXPECT_TRUE(click(lesson, rows[1].rect.center_x(), rows[1].rect.y1 + 4.0f)) << "between two rows";
  EXPECT_EQ(lesson.prompt.state, PromptState::Options);

  // The corner point shows that a row's edges belong to it.
  EXPECT_TRUE(click(lesson, rows[2].rect.x1, rows[2].rect.y0));
  EXPECT_EQ(lesson.prompt.state, PromptState::Line);
  EXPECT_EQ(lesson.line_text, "Green.");
  EXPECT_TRUE(lesson.options.empty());
}

TEST(TutorialRuntime, AnOptionTheInterpreterRefusesEndsTheLesson) {
  WarningCapture warnings;
  TutorialRuntime lesson = started(kChoice);
  // A host that disagrees with the script about the option's condition.
  lesson.options[0].available = true;
  // The layout is computed after the change, and the row can now be clicked because the runtime
  // goes by its own options list. The interpreter still holds the guard as false and refuses the
  // choice.
  const auto rows = lesson.compute_layout(kWidth, kHeight).option_rows;
  EXPECT_TRUE(click(lesson, rows[0].rect.center_x(), rows[0].rect.center_y()));
  EXPECT_EQ(lesson.prompt.state, PromptState::Finished);
  EXPECT_EQ(warnings.take(), std::vector<std::string>{"failed to select tutorial option 0"});
  ASSERT_TRUE(lesson.failure.has_value());
  // The log names the option that could not be chosen; the failure carries the interpreter's
  // reason.
  EXPECT_EQ(lesson.failure->message(), "protocol violation: option index 0 is unavailable (guard not satisfied)");
}

// One pointer step of a gesture and whether the panel must consume it.
struct GestureStep {
  PointerPhase phase;
  float x;
  float y;
  bool consumed;
  // Gestures of a single finger can leave this out. It has to be given where two fingers overlap,
  // as each one's gesture is followed separately.
  uint64_t finger = 1;
};

struct GestureCase {
  const char* name;
  std::vector<GestureStep> steps;
  // Whether the gesture as a whole moves the lesson from "One." to "Two.". A gesture can be
  // consumed at each step and still not advance, as when it is released off the panel or
  // cancelled.
  bool advances;
};

bool offer(TutorialRuntime& lesson, const GestureStep& step) {
  return lesson.intercept_pointer_event(PointerEvent{step.phase, step.x, step.y, kWidth, kHeight, step.finger});
}

// A gesture belongs to where it began: the panel keeps what began on it to the end, wherever
// it ends, and hands on what began elsewhere, wherever that ends.
TEST(TutorialRuntime, LineGesturesEndWhereTheyBegan) {
  constexpr float x = kPanelCentreX;
  constexpr float in = kInsidePanelY;
  constexpr float out = kBelowPanelY;
  using P = PointerPhase;
  // Each step gives the point and the expected answer, which follows from where that finger's
  // gesture began. In the two-finger case finger 2 began below the panel, so its lift at y 40
  // passes on, and finger 1's later lift still counts as a tap. In the case of the missing
  // release, the second press replaces the first, so the final release belongs to a gesture that
  // began off the panel.
  const GestureCase cases[] = {
      {"click on the panel", {{P::Press, x, in, true}, {P::Release, x, in, true}}, true},
      {"press on the panel, release off it", {{P::Press, x, in, true}, {P::Release, x, out, true}}, false},
      {"stroke released on the panel", {{P::Press, x, out, false}, {P::Release, x, in, false}}, false},
      {"tap with a wobble",
       {{P::TouchStart, x, in, true}, {P::TouchMove, x, in + 2, true}, {P::TouchEnd, x, in + 2, true}},
       true},
      {"cancelled tap", {{P::TouchStart, x, in, true}, {P::TouchCancel, x, in, true}}, false},
      {"drag onto the panel",
       {{P::TouchStart, x, out, false}, {P::TouchMove, x, in, false}, {P::TouchEnd, x, in, false}},
       false},
      {"a second finger's lift on the panel is its own",
       {{P::TouchStart, x, in, true, 1},
        {P::TouchStart, x, out, false, 2},
        {P::TouchEnd, x, in, false, 2},
        {P::TouchEnd, x, in, true, 1}},
       true},
      {"a press whose release never came ends at the next press",
       {{P::Press, x, in, true}, {P::Press, x, out, false}, {P::Release, x, in, false}},
       false},
      // Edges belong to the panel.
      {"top left edge", {{P::Press, 230.0f, 12.0f, true}, {P::Release, 230.0f, 12.0f, true}}, true},
      {"bottom right edge", {{P::Press, 1050.0f, 96.0f, true}, {P::Release, 1050.0f, 96.0f, true}}, true},
      {"left of the panel", {{P::Press, 229.9f, 12.0f, false}, {P::Release, 229.9f, 12.0f, false}}, false},
      {"below the panel", {{P::Press, 1050.0f, 96.1f, false}, {P::Release, 1050.0f, 96.1f, false}}, false},
  };
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new lesson for each case, since both the line and any unfinished gesture are kept in the
    // runtime and would reach into the next case.
    TutorialRuntime lesson = started(start_node("One.\nTwo."));
    for (const GestureStep& step : c.steps) EXPECT_EQ(offer(lesson, step), step.consumed);
    EXPECT_EQ(lesson.line_text, c.advances ? "Two." : "One.");
  }
}

TEST(TutorialRuntime, AReleaseActsOnlyOnThePromptItsPressFound) {
  TutorialRuntime lesson = started(start_node("One.\nTwo.\nThree."));
  EXPECT_TRUE(offer(lesson, GestureStep{PointerPhase::TouchStart, kPanelCentreX, kInsidePanelY, true}));
  // The host moves the lesson on while the finger is still down.
  lesson.advance_to_next_prompt();
  ASSERT_EQ(lesson.line_text, "Two.");
  // The lift is consumed, because its gesture began on the panel, but it does not advance: the
  // prompt it would act on is no longer the one that was touched. Otherwise "Two." would be
  // skipped before it could be read.
  EXPECT_TRUE(offer(lesson, GestureStep{PointerPhase::TouchEnd, kPanelCentreX, kInsidePanelY, true}));
  EXPECT_EQ(lesson.line_text, "Two.");
}

TEST(TutorialRuntime, AWaitPanelKeepsItsGesturesAndPassesTheOthers) {
  TutorialRuntime lesson = started(start_node("<<wait_for placed_metal>>"));
  // A mouse press and a touch are held at the same time, and each has its own end consumed. The
  // mouse release must not end the touch's gesture.
  EXPECT_TRUE(offer(lesson, PointerPhase::Press, kPanelCentreX, kInsidePanelY));
  EXPECT_TRUE(offer(lesson, PointerPhase::TouchStart, kPanelCentreX, kInsidePanelY));
  EXPECT_TRUE(offer(lesson, PointerPhase::Release, kPanelCentreX, kInsidePanelY));
  EXPECT_TRUE(offer(lesson, PointerPhase::TouchEnd, kPanelCentreX, kInsidePanelY));
  EXPECT_FALSE(offer(lesson, PointerPhase::Press, kPanelCentreX, kBelowPanelY));
  // The press before it began below the panel, so this release passes on although it lands on the
  // panel.
  EXPECT_FALSE(offer(lesson, PointerPhase::Release, kPanelCentreX, kInsidePanelY));
  // Clicks never satisfy a wait, not even a full press and release on its panel.
  EXPECT_EQ(lesson.prompt.state, PromptState::Wait);
}

TEST(TutorialRuntime, NothingShownMeansEveryPointerEventPassesOn) {
  TutorialRuntime finished = started(start_node("<<stop>>"));
  TutorialRuntime idle = started(start_node("Hidden."));
  // Set by hand, because started() runs on to the first prompt. The line's text is still stored,
  // so this shows that the state alone decides whether there is a panel to hit.
  idle.prompt.state = PromptState::Idle;
  for (TutorialRuntime* lesson : {&finished, &idle}) {
    for (PointerPhase phase : {PointerPhase::Press, PointerPhase::Release, PointerPhase::TouchStart}) {
      EXPECT_FALSE(offer(*lesson, phase, kPanelCentreX, kInsidePanelY));
    }
    // Hit testing has to agree with the event handling, so the same point is not claimed here
    // either.
    EXPECT_FALSE(lesson->captures_pointer(kPanelCentreX, kInsidePanelY, kWidth, kHeight));
  }
  EXPECT_EQ(idle.line_text, "Hidden.");
}

}  // namespace
