// The waits the lesson decides from its host's answers: a paused run, and several port
// levels at once, against a stand-in host.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "lesson_fixture.h"
#include "sim_tutorial/runtime/lesson_query.h"

namespace {

using sim_core::board::BoardCell;
using sim_core::cell::Cell;
using sim_tutorial::runtime::TutorialRuntime;
using sim_tutorial::testing::start_node;
using sim_tutorial::types::PromptState;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::ToolKind;

// Ports at some cells, each with a level, and the run's state.
class FakeQuery final : public sim_tutorial::runtime::LessonQuery {
 public:
  std::optional<ToolKind> selected_tool() const override { return std::nullopt; }
  sim_core::board::PortKind port_kind() const override { return sim_core::board::PortKind::Input; }
  EditorMode mode() const override { return EditorMode::Interact; }
  // The pointer leads into the cells map, so it holds only while that entry stays. Null is the
  // answer for a cell that port() never filled.
  const BoardCell* cell(Cell c) const override {
    const auto found = cells.find({c.x, c.y});
    return found == cells.end() ? nullptr : &found->second;
  }
  bool port_high(Cell c) const override { return high.count({c.x, c.y}) != 0; }
  bool sim_paused() const override { return paused; }

  // Sets a port and its level together. A second call for the same cell replaces the board cell,
  // and a low level takes the key out of high, so an earlier high level does not linger.
  void port(int32_t x, int32_t y, bool level) {
    BoardCell with_port;
    with_port.port = sim_core::board::Port{};
    cells[{x, y}] = with_port;
    if (level) {
      high.insert({{x, y}, true});
    } else {
      high.erase({x, y});
    }
  }

  std::map<std::pair<int32_t, int32_t>, BoardCell> cells;
  // Being in the map is what makes a port high: port_high() counts keys and does not read the
  // stored bool, which is why a low level is erased rather than stored as false.
  std::map<std::pair<int32_t, int32_t>, bool> high;
  bool paused = false;
};

// Gives a lesson standing at its wait. The first line is tagged #wait_prompt, so it becomes the
// wait's text instead of a prompt of its own, and "Done." is the Line prompt that shows the
// condition was met.
TutorialRuntime waiting_for(const std::string& condition) {
  auto created = TutorialRuntime::create(start_node("Go. #wait_prompt\n<<wait_for " + condition + ">>\nDone."));
  EXPECT_TRUE(created.has_value()) << condition;
  TutorialRuntime lesson = std::move(created).value();
  EXPECT_EQ(lesson.prompt.state, PromptState::Wait) << condition;
  return lesson;
}

TEST(LessonQueryWaits, APausedRunIsAskedOfTheHost) {
  struct Case {
    const char* condition;
    bool paused;
    bool goes_on;
  };
  const Case cases[] = {
      {"sim_paused", true, true},
      {"sim_paused", false, false},
      {"sim_unpaused", false, true},
      {"sim_unpaused", true, false},
  };
  for (const Case& c : cases) {
    TutorialRuntime lesson = waiting_for(c.condition);
    FakeQuery query;
    query.paused = c.paused;
    lesson.check_pending_condition(query);
    EXPECT_EQ(lesson.prompt.state, c.goes_on ? PromptState::Line : PromptState::Wait)
        << c.condition << " paused " << c.paused;
  }
}

TEST(LessonQueryWaits, LevelsHoldOnlyWhenEveryListedPortShowsItsLevel) {
  struct Case {
    const char* what;
    bool first_high;
    bool second_high;
    bool second_is_port;
    bool goes_on;
  };
  // The condition asks for high at (1, 2) and low at (-3, 4). In the last row port_high() answers
  // false for the second cell just as it would for a low port, so only cell() returning null can
  // tell that no port is there.
  const Case cases[] = {
      {"both as asked", true, false, true, true},
      {"the first low", false, false, true, false},
      {"the second high", true, true, true, false},
      {"no port at the second", true, false, false, false},
  };
  for (const Case& c : cases) {
    TutorialRuntime lesson = waiting_for("levels 1 2 high -3 4 low");
    FakeQuery query;
    query.port(1, 2, c.first_high);
    if (c.second_is_port) query.port(-3, 4, c.second_high);
    lesson.check_pending_condition(query);
    EXPECT_EQ(lesson.prompt.state, c.goes_on ? PromptState::Line : PromptState::Wait) << c.what;
  }
}

}  // namespace
