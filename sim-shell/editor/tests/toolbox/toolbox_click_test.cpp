/*
 * Drives toolbox clicks at points taken from the computed layout and checks both the decision and
 * the state it leaves. The fixture holds a ToolboxState, a click context and the geometry of one
 * window; click_at and click_on return a ToolboxClick with the state untouched, while press also
 * hands that click to apply_toolbox_click. Many tests chain presses, so a later expectation can
 * depend on the tool, mode and open pickers left by earlier ones. Time enters as an explicit
 * Instant, which lets the hold tests pick any moment without waiting.
 */
#include "sim_shell/toolbox/toolbox_click.h"

#include <gtest/gtest.h>

#include <chrono>

#include "sim_shell/toolbox/toolbox_state.h"

namespace sim_shell::toolbox {
namespace {

using sim_render::toolbox::Rect;
using std::chrono::milliseconds;

// One hour past the zero Instant, so a test can also step back from kT0 without going below zero.
const Instant kT0 = Instant{} + std::chrono::hours(1);

// A 2000 x 1000 window at density 2, clicked with the mouse unless a test says otherwise.
class ToolboxClickTest : public testing::Test {
 protected:
  // The geometry and the context must describe the same window. toolbox_click_at receives just the
  // context, so if the two differed, the centers of rectangles in geometry_ could miss the items
  // they stand for.
  ToolboxClickTest() : geometry_(toolbox_geometry(2000, 1000, 2)) {
    context_.viewport_width = 2000;
    context_.viewport_height = 1000;
    context_.density = 2;
  }

  // Const because deciding does not change the state: several clicks in a row can be judged
  // against the same state_.
  ToolboxClick click_at(float x, float y, Instant now = kT0) const {
    return toolbox_click_at(state_, context_, x, y, now);
  }
  ToolboxClick click_on(const Rect& r, Instant now = kT0) const { return click_at(r.center_x(), r.center_y(), now); }
  // Decides and applies, as the input layer does.
  ToolboxClick press(const Rect& r, Instant now = kT0) {
    const ToolboxClick click = click_on(r, now);
    apply_toolbox_click(state_, click);
    return click;
  }
  // Slots are numbered along the bar. The tests below rely on 0 being the mode button, 1 settings,
  // 7 pause and 8 run/stop; the tools are looked up through tool_slot instead.
  const Rect& slot(size_t i) const { return geometry_.bar.slots[i]; }
  const Rect& tool(ToolKind t) const { return slot(sim_render::toolbox::tool_slot(t)); }

  ToolboxGeometry geometry_;
  ToolboxClickContext context_;
  ToolboxState state_;
};

TEST_F(ToolboxClickTest, MetalTwiceOpensItsPickerAndBridgeIsChosenThere) {
  state_.mode = EditorMode::Paint;
  // Starting from Via makes the first click on Metal a change of tool. With Metal already
  // selected, that click would count as the repeat and open the picker at once.
  state_.tool = ToolKind::Via;
  press(tool(ToolKind::Metal));
  EXPECT_EQ(state_.tool, ToolKind::Metal);
  EXPECT_FALSE(state_.metal_picker_open);
  press(tool(ToolKind::Metal));
  EXPECT_TRUE(state_.metal_picker_open);
  press(tool(ToolKind::Metal));
  EXPECT_FALSE(state_.metal_picker_open);

  press(tool(ToolKind::Metal));
  ASSERT_TRUE(state_.metal_picker_open);
  const ToolboxClick bridge = press(geometry_.metal_picker.items[1]);
  EXPECT_EQ(bridge.kind, ToolboxClickKind::SelectMetal);
  EXPECT_TRUE(state_.metal_bridge);
  EXPECT_EQ(state_.tool, ToolKind::Metal);
  EXPECT_FALSE(state_.metal_picker_open);
}

TEST_F(ToolboxClickTest, OpenSettingsMenuOnlyClosesOnAClickOffItsItems) {
  state_.settings_open = true;
  state_.mode = EditorMode::Paint;
  // The four probes are a tool, the run/stop button, an empty spot near the corner and the menu's
  // own panel. None of them may do its usual work while the menu is open: the click is used up by
  // closing it.
  for (const Rect& r : {tool(ToolKind::Via), slot(8), Rect{10, 10, 20, 20}, geometry_.settings_menu.panel}) {
    ToolboxState before = state_;
    // The panel's top inset lies off every item.
    const float y = r == geometry_.settings_menu.panel ? r.y0 + 2 : r.center_y();
    const ToolboxClick click = click_at(r.center_x(), y);
    EXPECT_EQ(click.kind, ToolboxClickKind::CloseSettingsMenu);
    apply_toolbox_click(state_, click);
    EXPECT_FALSE(state_.settings_open);
    EXPECT_EQ(state_.tool, before.tool);
    EXPECT_EQ(state_.mode, before.mode);
    // Applying the click closed the menu, so it has to be reopened for the next probe.
    state_.settings_open = true;
  }
}

TEST_F(ToolboxClickTest, SettingsItems) {
  state_.settings_open = true;
  // These checks use click_on, not press, so that the menu stays open from one item to the next.
  EXPECT_EQ(click_on(geometry_.settings_menu.items[0]).kind, ToolboxClickKind::ImportJson);
  EXPECT_EQ(click_on(geometry_.settings_menu.items[1]).kind, ToolboxClickKind::ExportJson);
  // Reset Board acts only through the hold.
  EXPECT_EQ(click_on(geometry_.settings_menu.items[2]).kind, ToolboxClickKind::None);
  EXPECT_EQ(click_on(geometry_.settings_menu.items[3]).kind, ToolboxClickKind::FitBoard);
  EXPECT_EQ(click_on(geometry_.settings_menu.items[4]).kind, ToolboxClickKind::CycleRunSpeed);

  // The speed entry keeps the menu open so that it shows the speed it chose; Fit board
  // closes it to show the board.
  press(geometry_.settings_menu.items[4]);
  EXPECT_TRUE(state_.settings_open);
  press(geometry_.settings_menu.items[3]);
  EXPECT_FALSE(state_.settings_open);
  state_.settings_open = true;

  state_.settings_hover = SettingsItem::ExportJson;
  press(geometry_.settings_menu.items[1]);
  EXPECT_FALSE(state_.settings_open);
  EXPECT_EQ(state_.settings_hover, SettingsItem::None);
}

TEST_F(ToolboxClickTest, ResetBoardReleasedEarlyCancelsTheHold) {
  state_.settings_open = true;
  const Rect& reset = geometry_.settings_menu.items[2];
  // The press starts the hold and the click stands for the release, so press_settings_item has to
  // come first. Without a hold there would be nothing for the release to cancel.
  state_.press_settings_item(SettingsItem::ResetBoard, kT0);

  // Released after 2.5 s: the frame update has not fired; the release cancels the hold.
  EXPECT_FALSE(update_reset_hold(state_, kT0 + milliseconds(2500)));
  EXPECT_EQ(press(reset, kT0 + milliseconds(2500)).kind, ToolboxClickKind::CancelResetHold);
  EXPECT_FALSE(state_.reset_hold.has_value());
  EXPECT_EQ(state_.reset_hold_progress, 0.0f);
  EXPECT_TRUE(state_.settings_open);
  // 4 s after the press is beyond the 3 s limit, so this would return true if the release had left
  // the hold running.
  EXPECT_FALSE(update_reset_hold(state_, kT0 + milliseconds(4000)));

  // Held for 3 s: the frame update requests the reset and closes the menu before the
  // release, which then does nothing.
  state_.press_settings_item(SettingsItem::ResetBoard, kT0);
  // The update both reports the reset and ends the hold, at exactly 3000 ms. The release 50 ms
  // later then finds a closed menu.
  EXPECT_TRUE(update_reset_hold(state_, kT0 + milliseconds(3000)));
  EXPECT_FALSE(state_.settings_open);
  EXPECT_EQ(press(reset, kT0 + milliseconds(3050)).kind, ToolboxClickKind::None);

  // A release the frame has not seen yet after 3 s does not cancel either; a clock that
  // went backwards does.
  state_.settings_open = true;
  state_.press_settings_item(SettingsItem::ResetBoard, kT0);
  // click_on leaves the hold in place, so the next line can judge the same hold at another time.
  // At 3200 ms the hold is complete and awaits the frame update; at -1 ms the elapsed time is
  // below 3 s, which makes the release an early one.
  EXPECT_EQ(click_on(reset, kT0 + milliseconds(3200)).kind, ToolboxClickKind::None);
  EXPECT_EQ(click_on(reset, kT0 - milliseconds(1)).kind, ToolboxClickKind::CancelResetHold);
}

TEST_F(ToolboxClickTest, ModeButtonTouchCyclesMouseOpensThePicker) {
  state_.mode = EditorMode::Paint;
  state_.port_picker_open = true;
  context_.touch_input = true;
  // Starting from Paint, each tap moves one step and the fourth returns to Paint, which the mouse
  // part below relies on. The port picker opened above is closed by the first tap.
  const EditorMode cycle[] = {EditorMode::Erase, EditorMode::Select, EditorMode::Interact, EditorMode::Paint};
  for (EditorMode next : cycle) {
    const ToolboxClick click = press(slot(0));
    EXPECT_EQ(click.kind, ToolboxClickKind::CycleMode);
    EXPECT_EQ(state_.mode, next);
    // Only a move to Select keeps the selection.
    EXPECT_EQ(click.resets_selection, next != EditorMode::Select);
    EXPECT_FALSE(state_.port_picker_open || state_.mode_picker_open);
  }

  context_.touch_input = false;
  // The mode picker replaces another open picker instead of opening beside it. The mode itself
  // stays Paint, because a mouse click on the button opens the choice and does not make it.
  state_.metal_picker_open = true;
  state_.settings_open = false;
  EXPECT_EQ(press(slot(0)).kind, ToolboxClickKind::ToggleModePicker);
  EXPECT_TRUE(state_.mode_picker_open);
  EXPECT_FALSE(state_.metal_picker_open);
  EXPECT_EQ(state_.mode, EditorMode::Paint);
  press(slot(0));
  EXPECT_FALSE(state_.mode_picker_open);
}

TEST_F(ToolboxClickTest, ModePickerSelectKeepsTheSelectionPaintClearsIt) {
  state_.mode = EditorMode::Paint;
  press(slot(0));
  // Picker items are addressed by position: 0 is Paint and 2 is Select. The mouse click on slot 0
  // before each choice is what opens the picker.
  ToolboxClick click = press(geometry_.mode_picker.items[2]);
  EXPECT_EQ(click.kind, ToolboxClickKind::SetMode);
  EXPECT_EQ(state_.mode, EditorMode::Select);
  EXPECT_FALSE(click.resets_selection);
  EXPECT_FALSE(state_.mode_picker_open);

  press(slot(0));
  click = press(geometry_.mode_picker.items[0]);
  EXPECT_EQ(state_.mode, EditorMode::Paint);
  EXPECT_TRUE(click.resets_selection);
}

TEST_F(ToolboxClickTest, ToolInSelectOrInteractSwitchesToPaint) {
  for (EditorMode mode : {EditorMode::Select, EditorMode::Interact, EditorMode::Erase}) {
    // A fresh state per mode puts the tool back to Metal, so SiliconP is a real change each time
    // and not a repeat.
    state_ = {};
    state_.mode = mode;
    state_.mode_picker_open = true;
    const ToolboxClick click = press(tool(ToolKind::SiliconP));
    EXPECT_EQ(click.kind, ToolboxClickKind::SelectTool);
    // Erase is the exception: a tool can be erased with as well as painted with, so choosing one
    // keeps the mode and does not reset the selection.
    EXPECT_EQ(click.resets_selection, mode != EditorMode::Erase);
    EXPECT_EQ(state_.mode, mode == EditorMode::Erase ? EditorMode::Erase : EditorMode::Paint);
    EXPECT_EQ(state_.tool, ToolKind::SiliconP);
    EXPECT_FALSE(state_.mode_picker_open);
  }
}

// A kind chosen in a picker a hold opened (Interact or Select stay on until then) is a tool
// chosen like a click on it: Paint takes over.
TEST_F(ToolboxClickTest, AKindChosenInAPickerSwitchesToPaintLikeTheTool) {
  for (EditorMode mode : {EditorMode::Select, EditorMode::Interact, EditorMode::Erase, EditorMode::Paint}) {
    for (const bool port : {true, false}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(mode) << (port ? " port picker" : " metal picker"));
      // The picker flag is set directly below, without clicking the tool first. Clicking the tool
      // would already switch Select or Interact to Paint and hide what the picker choice does.
      state_ = {};
      state_.mode = mode;
      (port ? state_.port_picker_open : state_.metal_picker_open) = true;
      const ToolboxClick click = press(port ? geometry_.port_picker.items[2] : geometry_.metal_picker.items[1]);
      EXPECT_EQ(click.kind, port ? ToolboxClickKind::SelectPortKind : ToolboxClickKind::SelectMetal);
      // True for Select and Interact, the modes that give way to Paint. The same flag predicts the
      // selection reset, so the two must change together.
      const bool leaves = mode == EditorMode::Select || mode == EditorMode::Interact;
      EXPECT_EQ(click.resets_selection, leaves);
      EXPECT_EQ(state_.mode, leaves ? EditorMode::Paint : mode);
      EXPECT_EQ(state_.tool, port ? ToolKind::Port : ToolKind::Metal);
      EXPECT_FALSE(state_.port_picker_open || state_.metal_picker_open);
    }
  }
}

TEST_F(ToolboxClickTest, TouchTapOnPortNeverTogglesItsPicker) {
  state_.mode = EditorMode::Paint;
  context_.touch_input = true;
  // The default tool is Metal, so the first tap selects Port and the second is the repeat. With
  // the mouse that repeat toggles the picker, as the last part shows on the same state; with touch
  // it leaves it closed.
  press(tool(ToolKind::Port));
  EXPECT_EQ(state_.tool, ToolKind::Port);
  press(tool(ToolKind::Port));
  EXPECT_FALSE(state_.port_picker_open);

  context_.touch_input = false;
  press(tool(ToolKind::Port));
  EXPECT_TRUE(state_.port_picker_open);
  // Item 0 of the port picker is PowerHigh, so the position in the picker is not the order in
  // which the kinds number their erase variants.
  const ToolboxClick kind = press(geometry_.port_picker.items[0]);
  EXPECT_EQ(kind.kind, ToolboxClickKind::SelectPortKind);
  EXPECT_EQ(state_.port_kind, PortKind::PowerHigh);
  EXPECT_FALSE(state_.port_picker_open);
}

TEST_F(ToolboxClickTest, RunButtonsCloseMenusAndPickers) {
  state_.port_picker_open = true;
  // Each run button is pressed with a different picker open, so both the closing and the button's
  // own action are checked: unlike with the settings menu, the click is not used up.
  EXPECT_EQ(press(slot(7)).kind, ToolboxClickKind::Pause);
  EXPECT_FALSE(state_.port_picker_open);
  state_.mode_picker_open = true;
  EXPECT_EQ(press(slot(8)).kind, ToolboxClickKind::RunStop);
  EXPECT_FALSE(state_.mode_picker_open);
  EXPECT_EQ(press(slot(1)).kind, ToolboxClickKind::ToggleSettingsMenu);
  EXPECT_TRUE(state_.settings_open);
}

TEST_F(ToolboxClickTest, SidePanelsAndClicksOnNothing) {
  const Rect& undo = geometry_.history.items[0];
  const Rect& redo = geometry_.history.items[1];
  // Undo and redo depend on separate flags. Each is tried before and after its flag is set, and
  // redo still does nothing once undo is available.
  EXPECT_EQ(click_on(undo).kind, ToolboxClickKind::None);
  context_.can_undo = true;
  EXPECT_EQ(click_on(undo).kind, ToolboxClickKind::Undo);
  EXPECT_EQ(click_on(redo).kind, ToolboxClickKind::None);
  context_.can_redo = true;
  EXPECT_EQ(click_on(redo).kind, ToolboxClickKind::Redo);

  const Rect& duplicate = geometry_.selection_actions.items[0];
  // The geometry has a place for the selection buttons even when they are not shown, so the flag
  // in the context decides whether a click there counts.
  EXPECT_EQ(click_on(duplicate).kind, ToolboxClickKind::None);
  context_.selection_actions_shown = true;
  EXPECT_EQ(click_on(duplicate).kind, ToolboxClickKind::Duplicate);
  EXPECT_EQ(click_on(geometry_.selection_actions.items[1]).kind, ToolboxClickKind::Delete);

  // Between two tools on the bar: nothing.
  EXPECT_EQ(click_at((tool(ToolKind::Via).x1 + tool(ToolKind::Port).x0) / 2, slot(0).center_y()).kind,
            ToolboxClickKind::None);

  // Off everything: the innermost open picker closes, one per click.
  state_.mode_picker_open = state_.port_picker_open = true;
  // With both flags set, the mode picker goes first and the port picker needs a second click at
  // the same spot.
  EXPECT_EQ(press(Rect{10, 10, 20, 20}).kind, ToolboxClickKind::ClosePicker);
  EXPECT_FALSE(state_.mode_picker_open);
  EXPECT_TRUE(state_.port_picker_open);
  press(Rect{10, 10, 20, 20});
  EXPECT_FALSE(state_.port_picker_open);
}

TEST_F(ToolboxClickTest, WhatBelongsToTheToolbox) {
  // Captures state_ by reference, so the calls further down see the picker and menu flags changed
  // in between.
  const auto covers = [&](float x, float y, bool shown) {
    return toolbox_covers_point(state_, geometry_, shown, x, y);
  };
  const Rect& bar = geometry_.bar.bar;
  EXPECT_TRUE(covers(bar.x0 + 1, bar.y0 + 1, false));
  EXPECT_TRUE(covers(geometry_.history.panel.x0, geometry_.history.panel.y0, false));
  // The same point on the selection panel flips with the shown flag: hidden, it is left to the
  // board; shown, it belongs to the toolbox.
  EXPECT_FALSE(covers(geometry_.selection_actions.panel.center_x(), bar.center_y(), false));
  EXPECT_TRUE(covers(geometry_.selection_actions.panel.center_x(), bar.center_y(), true));
  EXPECT_FALSE(covers(10, 10, true));
  state_.metal_picker_open = true;
  // The point (10, 10) lies off every panel, yet an open picker or settings menu claims it, which
  // matches the clicks above that close them from anywhere.
  EXPECT_TRUE(covers(10, 10, false));
  state_.metal_picker_open = false;
  state_.settings_open = true;
  EXPECT_TRUE(covers(10, 10, false));
}

// Starts from the one combination that shows the buttons, then breaks one condition at a time.
// Each flag is restored before the next is tried, so a failure points to a single condition.
TEST(SelectionActionsShownTest, SelectModeWithASelectionAndNothingOpen) {
  ToolboxState s;
  s.mode = EditorMode::Select;
  EXPECT_TRUE(selection_actions_shown(s, true));
  EXPECT_FALSE(selection_actions_shown(s, false));
  s.settings_open = true;
  EXPECT_FALSE(selection_actions_shown(s, true));
  s.settings_open = false;
  s.mode_picker_open = true;
  EXPECT_FALSE(selection_actions_shown(s, true));
  s.mode_picker_open = false;
  s.mode = EditorMode::Paint;
  EXPECT_FALSE(selection_actions_shown(s, true));
}

}  // namespace
}  // namespace sim_shell::toolbox
