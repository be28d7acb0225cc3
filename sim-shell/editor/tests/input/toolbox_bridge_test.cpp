/*
 * These tests drive one InputState with mouse, finger and timer calls and check what each leaves
 * there: toolbox flags, queued simulation commands, board import, export and reset requests, and
 * camera actions. Click targets come from the toolbox geometry, so no test holds a pixel position
 * for a button. Time is passed in as kT0 or at_seconds, which lets a hold of several seconds run
 * without waiting. Commands are only queued here, so the simulation and board stay as the test set
 * them until the test changes them.
 */
#include "sim_shell/input/toolbox_bridge.h"

#include <gtest/gtest.h>

#include "input_fixture.h"
#include "sim_render/toolbox/tooltip.h"
#include "sim_shell/input/touch.h"
#include "sim_shell/toolbox/toolbox_view_fill.h"

namespace sim_shell::input {
namespace {

namespace commands = sim_core::sim::commands;
namespace tb = sim_render::toolbox;
using namespace testing_support;

class ToolboxBridgeTest : public InputFixture {
 protected:
  Vec2 slot(size_t i) const { return centre_of(geometry().bar.slots[i]); }
  Vec2 tool(ToolKind t) const { return slot(tb::tool_slot(t)); }
  // Index 2 is the third settings entry; the import and export test below uses 0 and 1.
  Vec2 reset_item() const { return centre_of(geometry().settings_menu.items[2]); }
  // Calls the toolbox selection directly, with no pointer move, press or release around it. Tests
  // that depend on hover or on a held button use move_to, press, release or click_at instead.
  void select_at(Vec2 p, Instant now = kT0) { try_toolbox_select(input_, p.x, p.y, context(), now); }
};

TEST_F(ToolboxBridgeTest, ResetBoardFiresOnlyAfterAFullThreeSecondHold) {
  struct Case {
    double release_after;
    bool resets;
  };
  // 2.999 and 3.0 bracket the limit: a hair under three seconds must not reset, exactly three
  // must.
  for (const Case c : {Case{2.5, false}, Case{2.999, false}, Case{3.0, true}, Case{4.0, true}}) {
    // A case that resets leaves a queued action behind, so each case starts from a fresh state.
    input_ = InputState{};
    input_.toolbox.settings_open = true;
    move_to(reset_item(), kT0);
    press(MouseButtonKind::Left, kT0);
    ASSERT_TRUE(input_.toolbox.reset_hold.has_value());

    // Frames run while the button is held, then the button comes up.
    for (double t = 0.5; t <= c.release_after + 1e-9; t += 0.5) {
      // The 1e-9 in the loop bound keeps the last half-second step despite rounding. For 2.999 the
      // frames fall at 0.5 up to 2.5, and for 4.0 two of them come after the limit has passed.
      update_toolbox_timers(input_, context(), 1.0f / 60.0f, at_seconds(t));
    }
    // Brings the clock to the exact release time, which the half-second steps miss for 2.999. For
    // 3.0 it repeats the last frame, and the check for exactly one Reset below shows that a repeat
    // does not fire again.
    update_toolbox_timers(input_, context(), 1.0f / 60.0f, at_seconds(c.release_after));
    if (!c.resets) {
      // Measured against three seconds, 2.5 is about 0.83 and 2.999 just under 1, so both early
      // cases fall between these bounds.
      EXPECT_GT(input_.toolbox.reset_hold_progress, 0.8f) << c.release_after;
      EXPECT_LT(input_.toolbox.reset_hold_progress, 1.0f) << c.release_after;
    }
    release(MouseButtonKind::Left, at_seconds(c.release_after));

    if (c.resets) {
      EXPECT_EQ(input_.board_io_actions, std::vector<BoardIoAction>{BoardIoAction::Reset}) << c.release_after;
      EXPECT_FALSE(input_.toolbox.settings_open);
    } else {
      EXPECT_TRUE(input_.board_io_actions.empty()) << c.release_after;
      // Released early: the hold is abandoned but the menu stays.
      EXPECT_TRUE(input_.toolbox.settings_open);
    }
    // Both outcomes must clear the hold and its progress, or the next press would start with stale
    // values.
    EXPECT_FALSE(input_.toolbox.reset_hold.has_value());
    EXPECT_EQ(input_.toolbox.reset_hold_progress, 0.0f);
    // Reset travels as a board action and not as a simulation command.
    EXPECT_TRUE(input_.commands.empty());
  }
}

TEST_F(ToolboxBridgeTest, SlidingOffResetBoardAbandonsTheHold) {
  input_.toolbox.settings_open = true;
  move_to(reset_item());
  press();
  // The button stays down; only the pointer leaves the entry.
  move_to(centre_of(geometry().settings_menu.items[0]));
  EXPECT_FALSE(input_.toolbox.reset_hold.has_value());
  // Five seconds is well past the limit, so a hold that had survived the slide would fire here.
  update_toolbox_timers(input_, context(), 0.016f, at_seconds(5));
  EXPECT_TRUE(input_.board_io_actions.empty());
}

TEST_F(ToolboxBridgeTest, ImportAndExportAreRequestedAndCloseTheMenu) {
  for (const auto& [item, action] : {std::pair{0, BoardIoAction::Import}, std::pair{1, BoardIoAction::Export}}) {
    input_.board_io_actions.clear();
    // Each click closes the menu, so it has to be opened again for the second entry.
    input_.toolbox.settings_open = true;
    click_at(centre_of(geometry().settings_menu.items[static_cast<size_t>(item)]));
    EXPECT_EQ(input_.board_io_actions, std::vector<BoardIoAction>{action});
    EXPECT_FALSE(input_.toolbox.settings_open);
  }
}

TEST_F(ToolboxBridgeTest, FitBoardAndTheSpeedEntryReachTheFrame) {
  input_.toolbox.settings_open = true;
  // The enum value serves as the index into the menu items, so the two orders must agree.
  const auto item = [this](tb::SettingsItem which) {
    return centre_of(geometry().settings_menu.items[static_cast<size_t>(which)]);
  };
  click_at(item(tb::SettingsItem::RunSpeed));
  // The speed entry leaves the menu open, which is why a second click can land on it; the two
  // clicks add up to 2.
  click_at(item(tb::SettingsItem::RunSpeed));
  EXPECT_EQ(input_.speed_cycles, 2);
  EXPECT_TRUE(input_.toolbox.settings_open);
  click_at(item(tb::SettingsItem::FitBoard));
  EXPECT_EQ(input_.camera_actions, (std::vector<CameraAction>{camera_actions::FitBoard{}}));
  EXPECT_FALSE(input_.toolbox.settings_open);
  EXPECT_TRUE(input_.board_io_actions.empty());
  EXPECT_TRUE(input_.commands.empty());
}

TEST_F(ToolboxBridgeTest, BarClicksQueueSimulationAndHistoryCommands) {
  sim_.running = true;
  sim_.paused = false;
  select_at(slot(tb::kPauseSlot));
  // The pause command is still waiting in the queue, so this click also sees a running, unpaused
  // simulation and asks for Stop.
  select_at(slot(tb::kRunStopSlot));
  ASSERT_EQ(input_.commands.size(), 2u);
  EXPECT_EQ(std::get<commands::SetPaused>(input_.commands[0]).paused, true);
  EXPECT_TRUE(std::holds_alternative<commands::Stop>(input_.commands[1]));

  input_.commands.clear();
  sim_.running = false;
  // With nothing running the pause button queues nothing, while the run button below starts the
  // simulation by queueing SetPaused with false.
  select_at(slot(tb::kPauseSlot));
  EXPECT_TRUE(input_.commands.empty());
  select_at(slot(tb::kRunStopSlot));
  ASSERT_EQ(input_.commands.size(), 1u);
  EXPECT_EQ(std::get<commands::SetPaused>(input_.commands[0]).paused, false);

  // The history buttons act only with something to undo or redo.
  input_.commands.clear();
  select_at(centre_of(geometry().history.items[0]));
  select_at(centre_of(geometry().history.items[1]));
  EXPECT_TRUE(input_.commands.empty());
  // An empty entry is enough, because the Undo is queued and not carried out.
  sim_.undo_stack.emplace_back();
  select_at(centre_of(geometry().history.items[0]));
  ASSERT_EQ(input_.commands.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<commands::Undo>(input_.commands[0]));
}

TEST_F(ToolboxBridgeTest, ToolClickLeavesSelectModeAndDropsTheSelection) {
  input_.toolbox.mode = EditorMode::Select;
  input_.selection.selected = {{0, 0}, {1, 0}};
  // Stands for a press begun in Select mode, which must not outlive the switch to Paint.
  input_.select_press = SelectPress{};
  select_at(tool(ToolKind::SiliconN));
  EXPECT_EQ(input_.toolbox.mode, EditorMode::Paint);
  EXPECT_EQ(input_.toolbox.tool, ToolKind::SiliconN);
  EXPECT_TRUE(input_.selection.selected.empty());
  EXPECT_FALSE(input_.select_press.has_value());
}

TEST_F(ToolboxBridgeTest, SelectionButtonsStartADuplicateAndQueueADelete) {
  input_.toolbox.mode = EditorMode::Select;
  input_.selection.selected = {{3, 3}};
  ASSERT_TRUE(selection_actions_visible(input_));
  const auto buttons = geometry().selection_actions;
  EXPECT_TRUE(toolbox_contains(input_, buttons.panel.center_x(), buttons.panel.center_y(), kWidth, kHeight));

  select_at(centre_of(buttons.items[0]));
  EXPECT_TRUE(input_.selection.duplicating);
  // Delete during duplicate placement only ends the placement.
  select_at(centre_of(buttons.items[1]));
  EXPECT_FALSE(input_.selection.duplicating);
  EXPECT_TRUE(input_.commands.empty());
  // The placement has ended but the cell is still selected, so the same button now deletes it.
  select_at(centre_of(buttons.items[1]));
  const auto* del = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->edits, (std::vector<BoardEdit>{sim_core::board::edits::DeleteCells{{{3, 3}}}}));
  EXPECT_TRUE(input_.selection.selected.empty());
  // The delete has not run yet, so the board still has its old revision. The selection notes the
  // next one: with the board at 7 it would hold 8.
  EXPECT_EQ(input_.selection.pending_revision, sim_.board.revision() + 1);
}

TEST_F(ToolboxBridgeTest, TheBlocksButtonAsksForThePickerByMouseAndByFinger) {
  const Vec2 blocks = slot(tb::kBlocksSlot);
  input_.toolbox.settings_open = true;
  select_at(blocks);
  EXPECT_FALSE(input_.blocks_picker_requested) << "the open menu takes the click";
  EXPECT_FALSE(input_.toolbox.settings_open);
  click_at(blocks);
  // Reads the request and clears it in one step, so the touch half below starts from false.
  EXPECT_TRUE(std::exchange(input_.blocks_picker_requested, false));

  input_.input_source = InputSource::Touch;
  handle_touch_window_event(input_, we::Touch{2, TouchPhase::Started, blocks.x, blocks.y}, context(), kT0);
  EXPECT_FALSE(input_.blocks_picker_requested) << "toolbox buttons act when the finger lifts";
  handle_touch_window_event(input_, we::Touch{2, TouchPhase::Ended, blocks.x, blocks.y}, context(), kT0);
  EXPECT_TRUE(input_.blocks_picker_requested);
  EXPECT_TRUE(input_.commands.empty());
}

TEST_F(ToolboxBridgeTest, SaveAsBlockOpensTheNameFieldForTheSelection) {
  input_.toolbox.mode = EditorMode::Select;
  input_.selection.selected = {{3, 3}};
  const Vec2 save = centre_of(geometry().selection_actions.items[static_cast<size_t>(SelectionButton::SaveBlock)]);
  click_at(save);
  ASSERT_TRUE(input_.shelf.name_field.has_value());
  EXPECT_TRUE(input_.block_name_wanted);
  // Asking for a name neither drops the selection nor queues a command.
  EXPECT_EQ(input_.selection.selected.size(), 1u);
  EXPECT_TRUE(input_.commands.empty());
}

TEST_F(ToolboxBridgeTest, HoveringASelectionButtonLightensItAndShowsItsTooltip) {
  input_.toolbox.mode = EditorMode::Select;
  input_.selection.selected = {{3, 3}};
  const auto buttons = geometry().selection_actions;
  // Builds the view from the current state at each call, so the text follows the latest hover. No
  // timer update runs in this test: these tooltips appear without the rest that a bar item needs.
  const auto tooltip_now = [&] {
    toolbox::ToolboxViewInputs inputs;
    inputs.selection_actions_shown = selection_actions_visible(input_);
    inputs.duplicating = input_.selection.duplicating;
    return tb::tooltip::tooltip_text(toolbox::toolbox_view(input_.toolbox, inputs));
  };
  struct Case {
    size_t item;
    bool duplicating;
    SelectionButton hover;
    const char* tooltip;
  };
  // Item 1 appears twice because duplicating changes its text but not which button is hovered.
  for (const Case c : {Case{2, false, SelectionButton::SaveBlock, "Save as block (Shortcut: Ctrl+B)"},
                       Case{0, false, SelectionButton::Duplicate, "Duplicate (Shortcut: Ctrl+D)"},
                       Case{1, false, SelectionButton::Delete, "Delete (Shortcut: Del)"},
                       Case{1, true, SelectionButton::Delete, "Cancel Duplicate (Shortcut: Del)"}}) {
    input_.selection.duplicating = c.duplicating;
    // From the board onto the button, as the pointer really travels.
    move_to_cell({0, 0});
    move_to(centre_of(buttons.items[c.item]));
    EXPECT_EQ(input_.toolbox.selection_hover, c.hover) << c.item;
    // Only one hover target may be set at a time, so the history and bar hovers must be empty.
    EXPECT_EQ(input_.toolbox.history_hover, HistoryButton::None);
    EXPECT_TRUE(input_.toolbox.hovered.is_none());
    EXPECT_EQ(tooltip_now(), c.tooltip);
  }
  // Off the buttons the hover and the tooltip go.
  move_to_cell({0, 0});
  EXPECT_EQ(input_.toolbox.selection_hover, SelectionButton::None);
  EXPECT_EQ(tooltip_now(), "");
}

TEST_F(ToolboxBridgeTest, ContainsTheBarAndSidePanelsOrEverythingWhileSomethingIsOpen) {
  const auto g = geometry();
  const Vec2 board = screen_of_cell({0, 0});
  EXPECT_TRUE(toolbox_contains(input_, g.bar.bar.x0 + 1, g.bar.bar.y0 + 1, kWidth, kHeight));
  EXPECT_TRUE(toolbox_contains(input_, g.history.panel.center_x(), g.history.panel.center_y(), kWidth, kHeight));
  EXPECT_FALSE(toolbox_contains(input_, board.x, board.y, kWidth, kHeight));
  // Selection buttons are part of it only while shown.
  EXPECT_FALSE(toolbox_contains(input_, g.selection_actions.panel.center_x(), g.selection_actions.panel.center_y(),
                                kWidth, kHeight));
  // Each flag is raised alone and lowered again, so each one must by itself claim the board point
  // that was outside the toolbox above.
  for (bool* open : {&input_.toolbox.settings_open, &input_.toolbox.mode_picker_open, &input_.toolbox.metal_picker_open,
                     &input_.toolbox.port_picker_open}) {
    *open = true;
    EXPECT_TRUE(toolbox_contains(input_, board.x, board.y, kWidth, kHeight));
    *open = false;
  }
}

TEST_F(ToolboxBridgeTest, TooltipShowsAfterRestingOnABarItem) {
  move_to(tool(ToolKind::Via), kT0);
  EXPECT_EQ(input_.toolbox.hovered, tb::ToolboxHit::tool_item(ToolKind::Via));
  EXPECT_EQ(input_.toolbox.hover_since, kT0);
  // The wait is measured from hover_since to the time passed in, not by adding up frame lengths:
  // 0.3 seconds is too short, and a single 0.016 frame at 0.4 is enough.
  update_toolbox_timers(input_, context(), 0.016f, at_seconds(0.3));
  EXPECT_TRUE(input_.toolbox.tooltip.is_none());
  update_toolbox_timers(input_, context(), 0.016f, at_seconds(0.4));
  EXPECT_EQ(input_.toolbox.tooltip, tb::ToolboxHit::tool_item(ToolKind::Via));

  // Another item restarts the wait.
  move_to(tool(ToolKind::Port), at_seconds(1.0));
  EXPECT_TRUE(input_.toolbox.tooltip.is_none());
  // Only 0.3 seconds after moving to Port, though 1.3 after the first hover; a wait that had not
  // restarted would show the tooltip here.
  update_toolbox_timers(input_, context(), 0.016f, at_seconds(1.3));
  EXPECT_TRUE(input_.toolbox.tooltip.is_none());
  update_toolbox_timers(input_, context(), 0.016f, at_seconds(1.45));
  EXPECT_EQ(input_.toolbox.tooltip, tb::ToolboxHit::tool_item(ToolKind::Port));

  // Leaving the toolbox clears the hover; the history panel sets its own target.
  move_to(centre_of(geometry().history.items[1]), at_seconds(2));
  EXPECT_TRUE(input_.toolbox.hovered.is_none());
  EXPECT_EQ(input_.toolbox.history_hover, HistoryButton::Redo);
  move_to_cell({0, 0}, at_seconds(3));
  EXPECT_EQ(input_.toolbox.history_hover, HistoryButton::None);
  EXPECT_FALSE(input_.toolbox.hover_since.has_value());
}

TEST_F(ToolboxBridgeTest, OpenPickerTakesTheHover) {
  paint_mode(ToolKind::Port);
  // Port is already the current tool, so clicking it again opens its picker.
  select_at(tool(ToolKind::Port));
  ASSERT_TRUE(input_.toolbox.port_picker_open);
  const auto picker = geometry().port_picker;
  // Item 0 (the top) is PowerHigh.
  move_to(centre_of(picker.items[0]));
  EXPECT_EQ(input_.toolbox.port_picker_hover, tb::PortPickerItem::PowerHigh);
  EXPECT_TRUE(input_.toolbox.hovered.is_none());
  click_at(centre_of(picker.items[0]));
  EXPECT_EQ(input_.toolbox.port_kind, PortKind::PowerHigh);
  EXPECT_FALSE(input_.toolbox.port_picker_open);

  // No pointer position at all must clear the hover as well, just as moving away does.
  update_toolbox_target(input_, std::nullopt, kWidth, kHeight, kT0);
  EXPECT_EQ(input_.toolbox.port_picker_hover, tb::PortPickerItem::None);
  EXPECT_TRUE(input_.toolbox.hovered.is_none());
}

}  // namespace
}  // namespace sim_shell::input
