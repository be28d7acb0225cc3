#include "sim_vocabulary/lesson.h"

#include <gtest/gtest.h>

#include <string_view>

namespace sim_vocabulary::lesson {
namespace {

using toolbox::ToolKind;

TEST(LessonWordsTest, WordsNameTheirValuesAndNothingElse) {
  EXPECT_EQ(named(kPortKindWords, "power"), PortKind::PowerHigh);
  EXPECT_EQ(named(kPortKindWords, "power_high"), PortKind::PowerHigh);
  EXPECT_EQ(named(kEditorModeWords, "interact"), EditorMode::Interact);
  EXPECT_EQ(named(kSimRunningWords, "stopped"), false);
  EXPECT_EQ(named(kHighlightTargets, "erase"), toolbox::kModeSlot);
  EXPECT_EQ(named(kHighlightTargets, "runstop"), toolbox::kRunStopSlot);
  EXPECT_EQ(named(kEventNames, "erased"), TutorialEvent::Erased);
  // Matching is exact and case-sensitive.
  for (std::string_view word : {"", "Paint", "paint ", "off"}) EXPECT_FALSE(named(kEditorModeWords, word)) << word;
}

// A lesson waits with the same word a step reports the event with, and the wait's
// number is the event's.
TEST(LessonWordsTest, EventsWithoutParameterMeetTheWaitOfTheSameName) {
  for (const auto& [name, event] : kEventNames) {
    const WaitKind kind = wait_for_event(event);
    if (!is_event_wait(kind) || wait_compares_parameter(kind)) continue;
    bool found = false;
    for (const NamedCondition& condition : kSimpleConditions) {
      if (condition.name != name) continue;
      found = true;
      EXPECT_EQ(condition.kind, kind) << name;
    }
    EXPECT_TRUE(found) << name;
  }
  EXPECT_FALSE(is_event_wait(WaitKind::CellHasMetal));
  EXPECT_TRUE(is_board_wait(WaitKind::PortLevel));
  EXPECT_FALSE(is_board_wait(WaitKind::None));
}

TEST(LessonWordsTest, PaintingEventsAndToolHighlightsFollowTheTools) {
  EXPECT_EQ(placed_event(ToolKind::Metal), TutorialEvent::PlacedMetal);
  EXPECT_EQ(placed_event(ToolKind::Via), TutorialEvent::PlacedVia);
  EXPECT_EQ(tool_highlight_slot(0), toolbox::tool_slot(ToolKind::Metal));
  EXPECT_EQ(tool_highlight_slot(4), toolbox::tool_slot(ToolKind::Port));
  // Past the last tool the glow stays on it rather than reaching the pause button.
  EXPECT_EQ(tool_highlight_slot(5), toolbox::kLastToolSlot);
  EXPECT_EQ(tool_highlight_slot(255), toolbox::kLastToolSlot);
}

}  // namespace
}  // namespace sim_vocabulary::lesson
