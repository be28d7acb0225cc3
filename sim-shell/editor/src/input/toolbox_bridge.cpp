/*
 * Connects pointer positions to the toolbox: what is hovered, what a click does and when a held
 * finger opens a picker. Each query lays the toolbox out anew from the viewport size and density,
 * then hit-tests the point against it. update_toolbox_target keeps the hover state, while
 * try_toolbox_select resolves a click, applies it to the toolbox state and queues effects for the
 * board, camera or simulation on InputState. Touch holds and the reset hold depend on time, so
 * update_toolbox_timers has to run even when no pointer event arrives.
 */
#include "sim_shell/input/toolbox_bridge.h"

#include "sim_render/toolbox/hit_test.h"
#include "sim_shell/toolbox/toolbox_click.h"

namespace sim_shell::input {

namespace hit_test = sim_render::toolbox::hit_test;
namespace commands = sim_core::sim::commands;
using toolbox::MetalPickerItem;
using toolbox::ModePickerItem;
using toolbox::PortPickerItem;
using toolbox::ToolboxClick;
using toolbox::ToolboxClickKind;
using toolbox::ToolboxGeometry;
using toolbox::ToolboxHit;
using toolbox::ToolboxHitKind;
using toolbox::ToolboxState;
using toolbox::ToolKind;

namespace {

ToolboxGeometry geometry_for(const InputState& input, float width, float height) {
  return toolbox::toolbox_geometry(width, height, input.density);
}

// A point inside a side panel or an open picker takes the pointer off the board and off
// the bar.
void leave_bar(ToolboxState& state) {
  // Picker and settings hovers are left alone, because callers have just stored the one for the
  // panel under the pointer.
  state.history_hover = HistoryButton::None;
  state.selection_hover = SelectionButton::None;
  state.clear_bar_hover();
}

// The hold target of a bar item; absent for items no hold opens anything on.
std::optional<TouchHoldTarget> touch_hold_target(ToolboxHit hit) {
  // The mode button is a hit kind of its own, so hit.tool is read only after the kind is known to
  // be Tool.
  if (hit.kind == ToolboxHitKind::ModeButton) return TouchHoldTarget::ModeButton;
  if (hit.kind != ToolboxHitKind::Tool) return std::nullopt;
  if (hit.tool == ToolKind::Metal) return TouchHoldTarget::Metal;
  if (hit.tool == ToolKind::Port) return TouchHoldTarget::Port;
  return std::nullopt;
}

}  // namespace

// Tests the bar alone, without regard to open pickers or panels. The touch-down and the later
// polls both use it, so a hold is compared with the same kind of answer it was started from.
std::optional<TouchHoldTarget> touch_hold_target_at(const InputContext& context, Vec2 point) {
  const ToolboxGeometry geometry =
      toolbox::toolbox_geometry(context.viewport_width, context.viewport_height, context.density);
  return touch_hold_target(hit_test::toolbox_hit_test(point.x, point.y, geometry.bar));
}

// Hover, hit tests and clicks all ask this function, so the selection panel reacts to all of them
// under the same condition.
bool selection_actions_visible(const InputState& input) {
  // Floating cells keep the bar: its Delete button is how a finger cancels them.
  return toolbox::selection_actions_shown(input.toolbox,
                                          !input.selection.selected.empty() || input.selection.floating.has_value());
}

// Decides whether a point belongs to the toolbox rather than the board. With a picker open the
// answer is true even far from its panel, so a tap beside it does not reach the board; the
// narrower functions below test the panel rectangle itself.
bool toolbox_contains(const InputState& input, float x, float y, float width, float height) {
  const ToolboxState& state = input.toolbox;
  // Open menus and pickers claim the whole window, so no geometry is needed.
  if (state.settings_open || state.mode_picker_open || state.metal_picker_open || state.port_picker_open) return true;
  if (input.probe_strip && input.probe_strip->contains(x, y)) return true;
  return toolbox::toolbox_covers_point(state, geometry_for(input, width, height), selection_actions_visible(input), x,
                                       y);
}

bool settings_menu_contains(const InputState& input, float x, float y, float width, float height) {
  return input.toolbox.settings_open && geometry_for(input, width, height).settings_menu.panel.contains(x, y);
}

bool mode_picker_contains(const InputState& input, float x, float y, float width, float height) {
  return input.toolbox.mode_picker_open && geometry_for(input, width, height).mode_picker.panel.contains(x, y);
}

bool metal_picker_contains(const InputState& input, float x, float y, float width, float height) {
  return input.toolbox.metal_picker_open && geometry_for(input, width, height).metal_picker.panel.contains(x, y);
}

bool port_picker_contains(const InputState& input, float x, float y, float width, float height) {
  return input.toolbox.port_picker_open && geometry_for(input, width, height).port_picker.panel.contains(x, y);
}

// The history panel has no open flag to check, unlike the menu and the pickers.
bool history_contains(const InputState& input, float x, float y, float width, float height) {
  return geometry_for(input, width, height).history.panel.contains(x, y);
}

bool selection_actions_contains(const InputState& input, float x, float y, float width, float height) {
  return selection_actions_visible(input) && geometry_for(input, width, height).selection_actions.panel.contains(x, y);
}

SettingsItem settings_menu_action_at(const InputState& input, float x, float y, float width, float height) {
  if (!input.toolbox.settings_open) return SettingsItem::None;
  return hit_test::settings_menu_hit_test(x, y, geometry_for(input, width, height).settings_menu);
}

SelectionButton selection_action_at(const InputState& input, float x, float y, float width, float height) {
  if (!selection_actions_visible(input)) return SelectionButton::None;
  return hit_test::selection_action_hit_test(x, y, geometry_for(input, width, height).selection_actions);
}

HistoryButton history_action_at(const InputState& input, float x, float y, float width, float height) {
  return hit_test::history_hit_test(x, y, geometry_for(input, width, height).history);
}

// Walks the layers in a fixed order: settings menu, pickers, selection actions, history, bar. The
// first panel that contains the point ends the walk, so nothing beneath it lights up. A point
// outside an open panel goes on to the next layer, and a closed layer has its hover cleared to
// leave no stale highlight.
void update_toolbox_target(InputState& input, std::optional<Vec2> point, float width, float height, Instant now) {
  ToolboxState& state = input.toolbox;
  // Without a pointer no layer can be hovered, so all the hover fields are cleared together.
  if (!point) {
    state.clear_bar_hover();
    state.mode_picker_hover = ModePickerItem::None;
    state.metal_picker_hover = MetalPickerItem::None;
    state.port_picker_hover = PortPickerItem::None;
    state.settings_hover = SettingsItem::None;
    state.history_hover = HistoryButton::None;
    state.selection_hover = SelectionButton::None;
    return;
  }
  const float x = point->x;
  const float y = point->y;
  const ToolboxGeometry geometry = geometry_for(input, width, height);

  if (state.settings_open) {
    state.settings_hover = hit_test::settings_menu_hit_test(x, y, geometry.settings_menu);
    // Sliding off Reset Board abandons the hold.
    if (state.settings_hover != SettingsItem::ResetBoard && state.reset_hold) state.cancel_reset_hold();
    if (geometry.settings_menu.panel.contains(x, y)) {
      leave_bar(state);
      return;
    }
  } else {
    state.settings_hover = SettingsItem::None;
  }

  if (state.mode_picker_open) {
    state.mode_picker_hover = hit_test::mode_picker_hit_test(x, y, geometry.mode_picker);
    if (geometry.mode_picker.panel.contains(x, y)) {
      leave_bar(state);
      return;
    }
  } else {
    state.mode_picker_hover = ModePickerItem::None;
  }
  if (state.metal_picker_open) {
    state.metal_picker_hover = hit_test::metal_picker_hit_test(x, y, geometry.metal_picker);
    if (geometry.metal_picker.panel.contains(x, y)) {
      leave_bar(state);
      return;
    }
  } else {
    state.metal_picker_hover = MetalPickerItem::None;
  }
  if (state.port_picker_open) {
    state.port_picker_hover = hit_test::port_picker_hit_test(x, y, geometry.port_picker);
    if (geometry.port_picker.panel.contains(x, y)) {
      leave_bar(state);
      return;
    }
  } else {
    state.port_picker_hover = PortPickerItem::None;
  }

  if (selection_actions_visible(input)) {
    // Stored before the panel test, so a point on the panel between buttons still replaces the old
    // hover.
    state.selection_hover = hit_test::selection_action_hit_test(x, y, geometry.selection_actions);
    if (geometry.selection_actions.panel.contains(x, y)) {
      // Keeps the selection hover just stored: the button lightens and shows its tooltip.
      state.history_hover = HistoryButton::None;
      state.clear_bar_hover();
      return;
    }
  } else {
    state.selection_hover = SelectionButton::None;
  }

  state.history_hover = hit_test::history_hit_test(x, y, geometry.history);
  if (geometry.history.panel.contains(x, y)) {
    state.clear_bar_hover();
    return;
  }

  const ToolboxHit hit = hit_test::toolbox_hit_test(x, y, geometry.bar);
  if (hit.is_none()) {
    // Gaps between the bar's items keep the hover where it was.
    if (!geometry.bar.bar.contains(x, y)) state.clear_bar_hover();
    return;
  }
  // The time is taken only when the item changes, so moving within one item does not restart it. A
  // new item also hides the tooltip of the previous one.
  if (hit != state.hovered) {
    state.hovered = hit;
    state.hover_candidate = hit;
    state.hover_since = now;
    state.tooltip = ToolboxHit::none();
  }
}

// The click is resolved against the toolbox state as it was when pressed, and only then applied.
// The switch afterwards handles what reaches beyond the toolbox.
void try_toolbox_select(InputState& input, float x, float y, const InputContext& context, Instant now) {
  const toolbox::ToolboxClickContext click_context{
      .viewport_width = context.viewport_width,
      .viewport_height = context.viewport_height,
      .density = input.density,
      .touch_input = input.input_source == InputSource::Touch,
      .selection_actions_shown = selection_actions_visible(input),
      .can_undo = context.can_undo,
      .can_redo = context.can_redo,
  };
  const ToolboxClick click = toolbox::toolbox_click_at(input.toolbox, click_context, x, y, now);
  toolbox::apply_toolbox_click(input.toolbox, click);
  // Runs before the switch, so an action queued below already sees the cleared selection.
  if (click.resets_selection) clear_selection_state(input);

  switch (click.kind) {
    case ToolboxClickKind::ImportJson: input.board_io_actions.push_back(BoardIoAction::Import); break;
    case ToolboxClickKind::ExportJson: input.board_io_actions.push_back(BoardIoAction::Export); break;
    case ToolboxClickKind::FitBoard: input.camera_actions.emplace_back(camera_actions::FitBoard{}); break;
    // A counter rather than a flag: two clicks before it is consumed raise it by 2, so neither is
    // lost.
    case ToolboxClickKind::CycleRunSpeed: ++input.speed_cycles; break;
    case ToolboxClickKind::Pause: queue_pause_toggle_if_running(input, context.sim_running, context.sim_paused); break;
    case ToolboxClickKind::RunStop: queue_run_stop_command(input, context.sim_running); break;
    case ToolboxClickKind::Duplicate: handle_selection_action(input, SelectionButton::Duplicate, context.board); break;
    case ToolboxClickKind::Delete: handle_selection_action(input, SelectionButton::Delete, context.board); break;
    case ToolboxClickKind::SaveBlock: handle_selection_action(input, SelectionButton::SaveBlock, context.board); break;
    case ToolboxClickKind::Blocks: input.blocks_picker_requested = true; break;
    case ToolboxClickKind::Undo:
      handle_history_action(input, HistoryButton::Undo, context.can_undo, context.can_redo);
      break;
    case ToolboxClickKind::Redo:
      handle_history_action(input, HistoryButton::Redo, context.can_undo, context.can_redo);
      break;
    // These kinds queue nothing here; their effect is left to apply_toolbox_click. Listing them
    // instead of using a default lets compiler switch warnings point out a newly added kind.
    case ToolboxClickKind::None:
    case ToolboxClickKind::CancelResetHold:
    case ToolboxClickKind::CloseSettingsMenu:
    case ToolboxClickKind::CycleMode:
    case ToolboxClickKind::ToggleModePicker:
    case ToolboxClickKind::ToggleSettingsMenu:
    case ToolboxClickKind::SelectTool:
    case ToolboxClickKind::SetMode:
    case ToolboxClickKind::SelectMetal:
    case ToolboxClickKind::SelectPortKind:
    case ToolboxClickKind::ClosePicker: break;
  }
}

void handle_selection_action(InputState& input, SelectionButton button, const sim_core::board::Board* board) {
  switch (button) {
    case SelectionButton::Duplicate: apply_duplicate_selection(input, board); break;
    case SelectionButton::Delete: apply_delete_selection(input, board); break;
    case SelectionButton::SaveBlock: open_block_name_field(input); break;
    case SelectionButton::None: break;
  }
}

// A button whose action is unavailable does nothing, so no empty undo or redo command is queued.
void handle_history_action(InputState& input, HistoryButton button, bool can_undo, bool can_redo) {
  if (button == HistoryButton::Undo && can_undo) {
    input.commands.emplace_back(commands::Undo{});
  } else if (button == HistoryButton::Redo && can_redo) {
    input.commands.emplace_back(commands::Redo{});
  }
}

// Opens a picker once a finger has rested on the same bar item for kTouchToolboxHoldDelay. The
// hold is created by handle_touch_toolbox_event at touch-down and is dropped here as soon as a
// second finger, a lift or a slide breaks it.
void poll_touch_toolbox_picker_hold(InputState& input, const InputContext& context, Instant now) {
  // The fired check must precede the finger checks. On lift the finger has already left
  // input.touches, and resetting a fired hold then would let the same lift also click the button.
  if (!input.touch_toolbox_hold || input.touch_toolbox_hold->fired) return;
  TouchToolboxHold& hold = *input.touch_toolbox_hold;
  const Vec2* position = input.touches.find(hold.touch_id);
  const bool same_finger = input.primary_touch == hold.touch_id && position != nullptr;
  if (input.multi_touch || input.touches.empty() || !same_finger) {
    // The reference hold points into this optional, so it must not be used after the reset.
    input.touch_toolbox_hold.reset();
    return;
  }
  // Sliding onto another bar item, or off the bar, abandons the hold.
  if (touch_hold_target_at(context, *position) != hold.target) {
    input.touch_toolbox_hold.reset();
    return;
  }
  // A clock that went backwards counts as no time held.
  if (now < hold.started || now - hold.started < kTouchToolboxHoldDelay) return;

  // Set before the switch so that the early return below counts as well: the lift then skips its
  // click and an already open mode picker stays open.
  hold.fired = true;
  ToolboxState& state = input.toolbox;
  switch (hold.target) {
    case TouchHoldTarget::ModeButton:
      if (state.mode_picker_open) return;
      state.close_pickers();
      state.mode_picker_open = true;
      return;
    case TouchHoldTarget::Metal:
      // Closing the others first leaves a single picker open. Metal and Port also become the
      // current tool, as the picker refines that choice.
      state.close_pickers();
      state.tool = ToolKind::Metal;
      state.metal_picker_open = true;
      return;
    case TouchHoldTarget::Port:
      state.close_pickers();
      state.tool = ToolKind::Port;
      state.port_picker_open = true;
      return;
  }
}

// A finger held still may send no events, so the holds are polled from here as well as from the
// touch handler.
void update_toolbox_timers(InputState& input, const InputContext& context, float dt, Instant now) {
  toolbox::update_tooltip(input.toolbox, now);
  toolbox::update_highlight(input.toolbox, dt);
  poll_touch_toolbox_picker_hold(input, context, now);
  // The board reset is queued only when update_reset_hold reports true, not when the menu item is
  // pressed.
  if (toolbox::update_reset_hold(input.toolbox, now)) input.board_io_actions.push_back(BoardIoAction::Reset);
}

}  // namespace sim_shell::input
