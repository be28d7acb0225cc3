/*
 * Starts a lesson from a short script, lets its commands run up to the first line or wait, and
 * then inspects the runtime's public state. Accepted commands are checked by what they leave
 * there: a wait condition, a queued action or a highlight. Rejected ones are checked by their
 * single warning and by what they leave untouched. Queued actions stay in the lesson until the
 * host takes them, a part that drain() plays here, and advance_to_next_prompt() moves a script on
 * to its next commands. The last test checks the direction bits that the wait conditions rely on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lesson_fixture.h"
#include "sim_tutorial/types/connections.h"

namespace {

using sim_core::cell::Cell;
using sim_tutorial::runtime::TutorialRuntime;
using sim_tutorial::testing::start_node;
using sim_tutorial::testing::started;
using sim_tutorial::testing::WarningCapture;
using sim_tutorial::types::ActionKind;
using sim_tutorial::types::PromptState;
using sim_tutorial::types::TutorialAction;
using sim_tutorial::types::TutorialConnections;
using sim_tutorial::types::WaitCondition;
using sim_tutorial::types::WaitKind;

// Copies the queue before clearing it, as a host would, so a second call returns only what was
// queued in between.
std::vector<TutorialAction> drain(TutorialRuntime& lesson) {
  std::vector<TutorialAction> actions(lesson.actions.begin(), lesson.actions.end());
  lesson.actions.clear();
  return actions;
}

// A command as written in a script, and the complete condition it must turn into.
struct WaitCase {
  const char* command;
  WaitCondition expected;
};

TEST(TutorialCommands, WaitForBlocksOnTheConditionItNames) {
  // The number after the kind depends on it: a tool, port kind or mode index, a mask of
  // directions, or a level with 1 for high. In masks east is 1, north 2, west 4 and south 8, so
  // "east west" is 5 and "north south east" is 2 + 8 + 1 = 11. "east east" is accepted as two
  // words, though it sets one bit. The second number tells silicon p (1) from n (0), and the last
  // two are the cell's coordinates, where a plus sign is allowed. Words after a tool name are
  // ignored.
  const WaitCase cases[] = {
      {"wait_for tool_metal", {WaitKind::ToolSelected, 0, 0, 0, 0}},
      {"wait_for tool_port and words after it", {WaitKind::ToolSelected, 4, 0, 0, 0}},
      {"wait_for port_kind_input", {WaitKind::PortKindSelected, 0, 0, 0, 0}},
      {"wait_for port_kind_power", {WaitKind::PortKindSelected, 3, 0, 0, 0}},
      {"wait_for mode_erase", {WaitKind::ModeSelected, 1, 0, 0, 0}},
      {"wait_for mode_interact", {WaitKind::ModeSelected, 3, 0, 0, 0}},
      {"wait_for placed_metal", {WaitKind::PlacedMetal, 0, 0, 0, 0}},
      {"wait_for placed_silicon_n", {WaitKind::PlacedSiliconN, 0, 0, 0, 0}},
      {"wait_for placed_silicon_p", {WaitKind::PlacedSiliconP, 0, 0, 0, 0}},
      {"wait_for placed_via", {WaitKind::PlacedVia, 0, 0, 0, 0}},
      {"wait_for placed_port 3 4", {WaitKind::PlacedPort, 0, 0, 0, 0}},
      {"wait_for erased", {WaitKind::Erased, 0, 0, 0, 0}},
      {"wait_for sim_running", {WaitKind::SimRunning, 0, 0, 0, 0}},
      {"wait_for sim_stopped", {WaitKind::SimStopped, 0, 0, 0, 0}},
      {"wait_for cell_has_metal 1 2 east west", {WaitKind::CellHasMetal, 5, 0, 1, 2}},
      {"wait_for cell_has_metal -3 +4 north south east", {WaitKind::CellHasMetal, 11, 0, -3, 4}},
      {"wait_for cell_has_metal 0 0 east east", {WaitKind::CellHasMetal, 1, 0, 0, 0}},
      {"wait_for cell_has_silicon_n 0 -1 north", {WaitKind::CellHasSilicon, 2, 0, 0, -1}},
      {"wait_for cell_has_silicon_p 5 6 west south", {WaitKind::CellHasSilicon, 12, 1, 5, 6}},
      {"wait_for cell_has_via 7 8", {WaitKind::CellHasVia, 0, 0, 7, 8}},
      {"wait_for cell_has_port -2147483648 2147483647", {WaitKind::CellHasPort, 0, 0, INT32_MIN, INT32_MAX}},
      {"wait_for port_low 1 1", {WaitKind::PortLevel, 0, 0, 1, 1}},
      {"wait_for port_high 2 3", {WaitKind::PortLevel, 1, 0, 2, 3}},
      {"wait_for sim_paused", {WaitKind::SimPaused, 1, 0, 0, 0}},
      {"wait_for sim_unpaused", {WaitKind::SimPaused, 0, 0, 0, 0}},
      {"wait_for levels 1 2 high -3 4 low", {WaitKind::PortLevels, 0, 0, 0, 0, {}, {{1, 2, 1}, {-3, 4, 0}}}},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.command);
    // Must exist before the lesson starts, because the command already runs inside started().
    WarningCapture warnings;
    // The tagged line supplies the text of the wait, and "after" must not be reached while the
    // condition is unmet.
    TutorialRuntime lesson = started(start_node("Press it. #wait_prompt\n<<" + std::string(c.command) + ">>\nafter"));
    EXPECT_EQ(lesson.prompt.state, PromptState::Wait);
    EXPECT_EQ(lesson.prompt.wait_condition, c.expected);
    EXPECT_EQ(lesson.prompt.wait_text, "Press it.");
    EXPECT_TRUE(warnings.take().empty());
  }
}

// A command that must be refused, and the exact warning it must log.
struct WarningCase {
  const char* command;
  const char* warning;
};

// Every rejected command logs one warning and the lesson runs on to its next line.
TEST(TutorialCommands, RejectedCommandsWarnAndRunOn) {
  // Numbers are tried just past their range: 2147483648 is one more than a 32-bit coordinate
  // holds, and 256 one more than a tool index. Names are case-sensitive, so "Tool_metal", "Input"
  // and "Clear_board" are refused. Cell lists must come in whole groups, two words for a highlight
  // and three for a level. Arguments are quoted with escapes, so a word typed with its own quotes
  // and a backslash shows both escaped.
  const WarningCase cases[] = {
      {"wait_for", "unknown wait_for condition: None"},
      {"wait_for tool_laser", R"(unknown wait_for condition: Some("tool_laser"))"},
      {"wait_for Tool_metal", R"(unknown wait_for condition: Some("Tool_metal"))"},
      // A metal trace has two ends: one direction is not a condition.
      {"wait_for cell_has_metal 1 2 east", R"(unknown wait_for condition: Some("cell_has_metal"))"},
      {"wait_for cell_has_metal 1 2 east up", R"(unknown wait_for condition: Some("cell_has_metal"))"},
      {"wait_for cell_has_silicon_n 1 2", R"(unknown wait_for condition: Some("cell_has_silicon_n"))"},
      {"wait_for cell_has_silicon_p 1 x north", R"(unknown wait_for condition: Some("cell_has_silicon_p"))"},
      {"wait_for cell_has_via 1", R"(unknown wait_for condition: Some("cell_has_via"))"},
      {"wait_for cell_has_port 1 2 3", R"(unknown wait_for condition: Some("cell_has_port"))"},
      {"wait_for port_high 1 2147483648", R"(unknown wait_for condition: Some("port_high"))"},
      {"wait_for port_low 1.5 2", R"(unknown wait_for condition: Some("port_low"))"},
      {"wait_for levels", R"(unknown wait_for condition: Some("levels"))"},
      {"wait_for levels 1 2", R"(unknown wait_for condition: Some("levels"))"},
      {"wait_for levels 1 2 on", R"(unknown wait_for condition: Some("levels"))"},
      {"wait_for levels 1 2 high 3 4", R"(unknown wait_for condition: Some("levels"))"},
      {"wait_for vectors_pass", R"(unknown wait_for condition: Some("vectors_pass"))"},
      // A table's name never reaches outside the lesson's folder.
      {"wait_for vectors_pass ../xor", R"(unknown wait_for condition: Some("vectors_pass"))"},
      {"wait_for vectors_pass a b", R"(unknown wait_for condition: Some("vectors_pass"))"},
      {"check_vectors", "invalid check_vectors command arguments: []"},
      {"check_vectors /etc/passwd", R"(invalid check_vectors command arguments: ["/etc/passwd"])"},
      {"show_score", "show_score before a passing check_vectors or wait_for vectors_pass"},
      {"set_sim_paused maybe", R"(invalid set_sim_paused command arguments: ["maybe"])"},
      {"set_tool", "invalid set_tool command arguments: []"},
      {"set_tool 256", R"(invalid set_tool command arguments: ["256"])"},
      {"set_tool -1", R"(invalid set_tool command arguments: ["-1"])"},
      {R"(set_tool "a\b")", R"(invalid set_tool command arguments: ["\"a\\b\""])"},
      {"set_port_kind Input", R"(invalid set_port_kind command arguments: ["Input"])"},
      {"set_port_kind", "invalid set_port_kind command arguments: []"},
      {"set_editor_mode draw now", R"(invalid set_editor_mode command arguments: ["draw", "now"])"},
      {"set_sim_running yes", R"(invalid set_sim_running command arguments: ["yes"])"},
      {"highlight_cell 1", R"(invalid highlight_cell command arguments: ["1"])"},
      {"highlight_cell 1 2 3", R"(invalid highlight_cell command arguments: ["1", "2", "3"])"},
      {"highlight_cell", "invalid highlight_cell command arguments: []"},
      {"highlight_cells", "invalid highlight_cells command arguments: []"},
      {"highlight_cells 1 2 3", R"(invalid highlight_cells command arguments: ["1", "2", "3"])"},
      {"highlight_cells 1 2 x 4", R"(invalid highlight_cells command arguments: ["1", "2", "x", "4"])"},
      {"frobnicate 1 2", "unknown tutorial command: frobnicate"},
      {"Clear_board", "unknown tutorial command: Clear_board"},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.command);
    WarningCapture warnings;
    // The first command sets a highlight that the rejected one could disturb. It queues no action
    // itself, so the queue must still be empty at the end.
    TutorialRuntime lesson = started(start_node("<<highlight_cells 9 9>>\n<<" + std::string(c.command) + ">>\nafter"));
    // Comparing the whole list also catches a second warning for the same command.
    EXPECT_EQ(warnings.take(), std::vector<std::string>{c.warning});
    EXPECT_EQ(lesson.prompt.state, PromptState::Line);
    EXPECT_EQ(lesson.line_text, "after");
    EXPECT_TRUE(lesson.actions.empty());
    EXPECT_EQ(lesson.highlighted_cells, (std::vector<Cell>{Cell{9, 9}})) << "a rejected command changes nothing";
  }
}

// A command and the one action it must queue, with its number.
struct ActionCase {
  const char* command;
  TutorialAction expected;
};

TEST(TutorialCommands, EditorCommandsQueueTheirAction) {
  // The number is an index or an on/off value, and 0 for commands that take none. "power" and
  // "power_high" both mean port kind 3, and three spellings each switch the simulation on or off.
  // Tool indices are limited only by their range, 0 to 255.
  const ActionCase cases[] = {
      {"clear_board", {ActionKind::ClearBoard, 0}},
      {"clear_board now please", {ActionKind::ClearBoard, 0}},
      {"set_tool 3", {ActionKind::SetTool, 3}},
      {"set_tool +255", {ActionKind::SetTool, 255}},
      // Indices the host does not know still reach it: it is the one that rejects them.
      {"set_tool 9", {ActionKind::SetTool, 9}},
      {"clear_tool", {ActionKind::ClearTool, 0}},
      {"set_port_kind input", {ActionKind::SetPortKind, 0}},
      {"set_port_kind output", {ActionKind::SetPortKind, 1}},
      {"set_port_kind clock", {ActionKind::SetPortKind, 2}},
      {"set_port_kind power", {ActionKind::SetPortKind, 3}},
      {"set_port_kind power_high", {ActionKind::SetPortKind, 3}},
      {"set_editor_mode paint", {ActionKind::SetEditorMode, 0}},
      {"set_editor_mode erase", {ActionKind::SetEditorMode, 1}},
      {"set_editor_mode select", {ActionKind::SetEditorMode, 2}},
      {"set_editor_mode interact", {ActionKind::SetEditorMode, 3}},
      {"set_sim_running on", {ActionKind::SetSimRunning, 1}},
      {"set_sim_paused on", {ActionKind::SetSimPaused, 1}},
      {"set_sim_paused off", {ActionKind::SetSimPaused, 0}},
      {"next_lesson", {ActionKind::NextLesson, 0}},
      {"restore_board", {ActionKind::RestoreBoard, 0}},
      {"fit_board", {ActionKind::FitBoard, 0}},
      {"set_sim_running true", {ActionKind::SetSimRunning, 1}},
      {"set_sim_running running", {ActionKind::SetSimRunning, 1}},
      {"set_sim_running off", {ActionKind::SetSimRunning, 0}},
      {"set_sim_running false", {ActionKind::SetSimRunning, 0}},
      {"set_sim_running stopped", {ActionKind::SetSimRunning, 0}},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.command);
    WarningCapture warnings;
    TutorialRuntime lesson = started(start_node("<<" + std::string(c.command) + ">>\nafter"));
    // Comparing with a list of one also fails if the command queues nothing or queues twice.
    EXPECT_EQ(drain(lesson), std::vector<TutorialAction>{c.expected});
    EXPECT_TRUE(warnings.take().empty());
  }
}

TEST(TutorialCommands, ActionsQueueInScriptOrderUntilDrained) {
  TutorialRuntime lesson =
      started(start_node("<<clear_board>>\n<<set_tool 1>>\nfirst\n<<set_sim_running on>>\nsecond"));
  // Only two actions so far: the third command stands after "first", and the script does not run
  // past a line until it is advanced.
  EXPECT_EQ(lesson.actions.size(), 2u);
  lesson.advance_to_next_prompt();
  // Nothing was drained in between, so the third action must stand behind the two earlier ones.
  EXPECT_EQ(drain(lesson), (std::vector<TutorialAction>{
                               {ActionKind::ClearBoard, 0}, {ActionKind::SetTool, 1}, {ActionKind::SetSimRunning, 1}}));
}

// The two targets exclude each other, so at most one holds a value; with both empty nothing in the
// toolbox is highlighted.
struct HighlightCase {
  const char* command;
  std::optional<uint8_t> tool;
  std::optional<uint8_t> element;
};

TEST(TutorialCommands, HighlightChoosesOneToolboxTargetAndNeverWarns) {
  // "run", "stop" and "runstop" name one element, 8. An unknown word, a missing one or an index
  // past 255, as in "tool_256", clears the highlight just as "off" does, and without a warning.
  const HighlightCase cases[] = {
      {"highlight tool_3", 3, std::nullopt},
      {"highlight tool_+0", 0, std::nullopt},
      {"highlight erase", std::nullopt, 0},
      {"highlight settings", std::nullopt, 1},
      {"highlight pause", std::nullopt, 7},
      {"highlight run", std::nullopt, 8},
      {"highlight stop", std::nullopt, 8},
      {"highlight runstop", std::nullopt, 8},
      {"highlight off", std::nullopt, std::nullopt},
      {"highlight", std::nullopt, std::nullopt},
      {"highlight banana", std::nullopt, std::nullopt},
      {"highlight tool_256", std::nullopt, std::nullopt},
  };
  for (const HighlightCase& c : cases) {
    SCOPED_TRACE(c.command);
    WarningCapture warnings;
    // Start from the other kind of target, so each case shows that it clears it.
    const std::string before = c.tool ? "<<highlight settings>>\n" : "<<highlight tool_1>>\n";
    TutorialRuntime lesson = started(start_node(before + "<<" + c.command + ">>\nafter"));
    EXPECT_EQ(lesson.tool_highlight, c.tool);
    EXPECT_EQ(lesson.element_highlight, c.element);
    EXPECT_TRUE(warnings.take().empty());
  }
}

TEST(TutorialCommands, HighlightCellsReplaceOrEmptyTheList) {
  // A line after each command gives the loop a place to stop and look. The first list keeps its
  // repeated cell 1 2 and the order given, and "off" empties the list even with a word after it.
  TutorialRuntime lesson = started(start_node(
      "<<highlight_cells 1 2 -3 +4 1 2>>\none\n<<highlight_cell 7 8>>\ntwo\n<<highlight_cells off 9>>\nthree\n"
      "<<highlight_cell 5 5>>\nfour\n<<highlight_cell off>>\nfive"));
  const std::vector<std::vector<Cell>> expected = {{{1, 2}, {-3, 4}, {1, 2}}, {{7, 8}}, {}, {{5, 5}}, {}};
  for (const auto& cells : expected) {
    SCOPED_TRACE(lesson.line_text);
    EXPECT_EQ(lesson.highlighted_cells, cells);
    // Runs the next highlight command and stops at the line behind it, ready for the next expected
    // list.
    lesson.advance_to_next_prompt();
  }
}

// The host animates the pulse between prompts; a highlight command that changes what is
// highlighted restarts it, one that changes nothing leaves it running.
TEST(TutorialCommands, ChangingTheHighlightRestartsThePulse) {
  TutorialRuntime lesson = started(
      start_node("<<highlight tool_2>>\nset\n<<highlight tool_2>>\nsame tool\n<<highlight_cell 4 5>>\ncell\n"
                 "<<highlight_cell 4 5>>\nsame cell\n<<highlight off>>\ntool off\n<<highlight_cells off>>\nall off\n"
                 "<<highlight_cells off>>\nstill off"));
  // What must hold when the script reaches a line: whether the command before it restarted the
  // pulse, and the strength then.
  struct Step {
    const char* line;
    bool restarted;
    float pulse;
  };
  // "all off" is a change, so it restarts the pulse, but with nothing left to highlight the
  // strength is 0 and not 1. "still off" changes nothing and keeps the 0.7 that the loop wrote.
  const Step steps[] = {
      {"set", true, 1.0f},
      {"same tool", false, 0.7f},
      {"cell", true, 1.0f},
      {"same cell", false, 0.7f},
      // The cell is still highlighted, so the pulse restarts at full strength.
      {"tool off", true, 1.0f},
      {"all off", true, 0.0f},
      {"still off", false, 0.7f},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    // Must stop the test on a mismatch, since from then on each step would be compared with the
    // wrong line.
    ASSERT_EQ(lesson.line_text, step.line);
    // A restart sets the phase to 0 and empties highlight_started. Without one, the 2.5 and the
    // time written at the end of the previous round must survive.
    EXPECT_EQ(lesson.highlight_phase, step.restarted ? 0.0f : 2.5f);
    EXPECT_EQ(lesson.highlight_started.has_value(), !step.restarted);
    EXPECT_EQ(lesson.highlight_pulse, step.pulse);
    // What the host's frame would have done before the user read on.
    lesson.highlight_phase = 2.5f;
    // Neither a restart to full strength nor one to 0 gives 0.7, so finding it again proves that
    // the pulse was left alone.
    lesson.highlight_pulse = 0.7f;
    lesson.highlight_started = std::chrono::steady_clock::now();
    lesson.advance_to_next_prompt();
  }
}

// Words as a script would give them, and the set they must produce: its mask, then whether the
// words were valid.
struct DirectionsCase {
  std::vector<std::string> words;
  TutorialConnections expected;
};

TEST(TutorialConnections, DirectionWordsMakeTheBoardsDirectionBits) {
  // The bits add up whatever the order: north and south give 2 + 8 = 10, and the four together 15.
  // A repeated "west" stays 4. One unknown word discards the whole set, so "north up" does not
  // keep the 2 for north, and "East" fails because case matters. An empty list is not valid
  // either.
  const DirectionsCase cases[] = {
      {{"east"}, {1, true}},
      {{"north", "south"}, {10, true}},
      {{"south", "west", "north", "east"}, {15, true}},
      {{"west", "west"}, {4, true}},
      {{}, {0, false}},
      {{"East"}, {0, false}},
      {{"north", "up"}, {0, false}},
  };
  for (const DirectionsCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(TutorialConnections::from_directions(c.words), c.expected);
  }
}

}  // namespace
