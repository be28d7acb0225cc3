/*
 * Turns a point on the screen into a ToolboxClick and, as a separate step, applies that click to
 * the ToolboxState. toolbox_click_at rebuilds the geometry from the viewport and tries the open
 * settings menu, then the bar, then the pickers and side panels, without changing the state.
 * apply_toolbox_click then makes only the changes that belong to the toolbox. Clicks such as Undo
 * or Delete leave the state as it was, and resets_selection is only reported in the click, so both
 * are left to the caller.
 */
#include "sim_shell/toolbox/toolbox_click.h"

#include "sim_render/toolbox/hit_test.h"

namespace sim_shell::toolbox {

namespace hit_test = sim_render::toolbox::hit_test;
namespace layout = sim_render::toolbox::layout;

namespace {

bool any_picker_open(const ToolboxState& state) {
  return state.mode_picker_open || state.metal_picker_open || state.port_picker_open;
}

// Only Select and Interact give way to Paint. In Erase the mode stays, so the chosen tool then
// decides what gets erased.
void paint_with_chosen_tool(ToolboxState& state) {
  if (leaves_for_paint(state)) state.mode = EditorMode::Paint;
}

// With four modes in a ring, four taps return to the start. Only the step from Erase lands on
// Select, so it is the one tap that keeps the selection.
EditorMode next_mode(EditorMode mode) {
  switch (mode) {
    case EditorMode::Paint: return EditorMode::Erase;
    case EditorMode::Erase: return EditorMode::Select;
    case EditorMode::Select: return EditorMode::Interact;
    case EditorMode::Interact: return EditorMode::Paint;
  }
  return EditorMode::Paint;
}

ToolboxClick of_kind(ToolboxClickKind kind) {
  ToolboxClick click;
  click.kind = kind;
  return click;
}

// Whole seconds since the hold began; absent when the clock went backwards.
bool reset_hold_completed(const ResetHold& hold, Instant now) {
  if (now < hold.started) return false;
  // The cast drops fractions, so 1.9 seconds counts as 1. update_reset_hold rounds the same way,
  // which keeps both in agreement on when a hold is complete.
  return std::chrono::duration_cast<std::chrono::seconds>(now - hold.started) >= kResetHoldDuration;
}

ToolboxClick settings_menu_click(const ToolboxState& state, const ToolboxGeometry& geometry, float x, float y,
                                 Instant now) {
  switch (hit_test::settings_menu_hit_test(x, y, geometry.settings_menu)) {
    case SettingsItem::ImportJson: return of_kind(ToolboxClickKind::ImportJson);
    case SettingsItem::ExportJson: return of_kind(ToolboxClickKind::ExportJson);
    case SettingsItem::FitBoard: return of_kind(ToolboxClickKind::FitBoard);
    case SettingsItem::RunSpeed: return of_kind(ToolboxClickKind::CycleRunSpeed);
    case SettingsItem::ResetBoard:
      // A completed hold has already fired from the frame update.
      if (!state.reset_hold || reset_hold_completed(*state.reset_hold, now)) return of_kind(ToolboxClickKind::None);
      // Ending the hold early clears only the hold and its progress; the menu stays open.
      return of_kind(ToolboxClickKind::CancelResetHold);
    case SettingsItem::None: break;
  }
  // The open menu is modal: a click anywhere else, the bar included, only closes it.
  return of_kind(ToolboxClickKind::CloseSettingsMenu);
}

ToolboxClick bar_click(const ToolboxState& state, const ToolboxClickContext& context, ToolboxHit hit) {
  ToolboxClick click;
  switch (hit.kind) {
    case ToolboxHitKind::ModeButton:
      // Touch steps straight to the next mode, while a mouse click opens the picker and leaves the
      // mode alone until an item is chosen.
      if (context.touch_input) {
        click.kind = ToolboxClickKind::CycleMode;
        click.mode = next_mode(state.mode);
        click.resets_selection = click.mode != EditorMode::Select;
      } else {
        click.kind = ToolboxClickKind::ToggleModePicker;
      }
      return click;
    case ToolboxHitKind::Settings: return of_kind(ToolboxClickKind::ToggleSettingsMenu);
    case ToolboxHitKind::Tool:
      click.kind = ToolboxClickKind::SelectTool;
      click.tool = hit.tool;
      click.touch = context.touch_input;
      // Decided here, while the old mode is still known: once the click is applied the mode may
      // already be Paint, and the same test would give false.
      click.resets_selection = leaves_for_paint(state);
      return click;
    case ToolboxHitKind::Pause: return of_kind(ToolboxClickKind::Pause);
    case ToolboxHitKind::RunStop: return of_kind(ToolboxClickKind::RunStop);
    case ToolboxHitKind::Blocks: return of_kind(ToolboxClickKind::Blocks);
    case ToolboxHitKind::None: break;
  }
  return click;
}

// A click off the bar's items with the settings menu closed.
ToolboxClick off_bar_click(const ToolboxState& state, const ToolboxClickContext& context,
                           const ToolboxGeometry& geometry, float x, float y) {
  ToolboxClick click;
  // A miss inside an open picker's branch falls through, so the panels below can still take the
  // click before it counts as closing the picker.
  if (state.mode_picker_open) {
    const ModePickerItem item = hit_test::mode_picker_hit_test(x, y, geometry.mode_picker);
    if (item != ModePickerItem::None) {
      click.kind = ToolboxClickKind::SetMode;
      click.mode = sim_vocabulary::toolbox::editor_mode(item);
      click.resets_selection = click.mode != EditorMode::Select;
      return click;
    }
  }
  if (state.metal_picker_open) {
    const MetalPickerItem item = hit_test::metal_picker_hit_test(x, y, geometry.metal_picker);
    if (item != MetalPickerItem::None) {
      click.kind = ToolboxClickKind::SelectMetal;
      click.metal_bridge = item == MetalPickerItem::MetalBridge;
      click.resets_selection = leaves_for_paint(state);
      return click;
    }
  }
  if (state.port_picker_open) {
    const PortPickerItem item = hit_test::port_picker_hit_test(x, y, geometry.port_picker);
    if (item != PortPickerItem::None) {
      click.kind = ToolboxClickKind::SelectPortKind;
      click.port_kind = sim_vocabulary::toolbox::port_kind(item);
      click.resets_selection = leaves_for_paint(state);
      return click;
    }
  }
  // The flag comes from the caller. When it is computed by selection_actions_shown, it is false
  // while a picker is open, so these buttons and the picker items never compete.
  if (context.selection_actions_shown) {
    switch (hit_test::selection_action_hit_test(x, y, geometry.selection_actions)) {
      case SelectionButton::Duplicate: return of_kind(ToolboxClickKind::Duplicate);
      case SelectionButton::Delete: return of_kind(ToolboxClickKind::Delete);
      case SelectionButton::SaveBlock: return of_kind(ToolboxClickKind::SaveBlock);
      case SelectionButton::None: break;
    }
  }
  switch (hit_test::history_hit_test(x, y, geometry.history)) {
    // With nothing to undo, the button still absorbs the click: the result is None, not
    // ClosePicker, so an open picker stays open.
    case HistoryButton::Undo: return of_kind(context.can_undo ? ToolboxClickKind::Undo : ToolboxClickKind::None);
    case HistoryButton::Redo: return of_kind(context.can_redo ? ToolboxClickKind::Redo : ToolboxClickKind::None);
    case HistoryButton::None: break;
  }
  return of_kind(any_picker_open(state) ? ToolboxClickKind::ClosePicker : ToolboxClickKind::None);
}

}  // namespace

// The bar must be laid out first, because the history and selection panels are placed against its
// right and left sides. Pickers and the settings menu get a layout even when closed, so the open
// flags have to be checked before hit testing them.
ToolboxGeometry toolbox_geometry(float width, float height, float density) {
  ToolboxGeometry geometry;
  geometry.bar = layout::toolbox_layout_with_density(width, height, density);
  geometry.history =
      layout::adjacent_panel_layout<2>(width, height, density, geometry.bar, sim_render::toolbox::PanelSide::Right);
  geometry.selection_actions = layout::adjacent_panel_layout<sim_vocabulary::toolbox::kSelectionButtonCount>(
      width, height, density, geometry.bar, sim_render::toolbox::PanelSide::Left);
  geometry.mode_picker = layout::mode_picker_layout_with_density(width, height, density);
  geometry.metal_picker = layout::metal_picker_layout_with_density(width, height, density);
  geometry.port_picker = layout::port_picker_layout_with_density(width, height, density);
  geometry.settings_menu = layout::settings_menu_layout_with_density(width, height, density);
  return geometry;
}

bool selection_actions_shown(const ToolboxState& state, bool selection_non_empty) {
  return state.mode == EditorMode::Select && selection_non_empty && !state.settings_open && !any_picker_open(state);
}

// An open menu or picker claims every point, since a click far away from it still has to close it.
// Otherwise whole panel rectangles count, not just the buttons on them.
bool toolbox_covers_point(const ToolboxState& state, const ToolboxGeometry& geometry, bool selection_actions_shown,
                          float x, float y) {
  if (state.settings_open || any_picker_open(state)) return true;
  return geometry.bar.bar.contains(x, y) || geometry.history.panel.contains(x, y) ||
         (selection_actions_shown && geometry.selection_actions.panel.contains(x, y));
}

// The order matters: the settings menu is modal and must see the click before the bar does, and
// bar items win over pickers and panels that share the same point.
ToolboxClick toolbox_click_at(const ToolboxState& state, const ToolboxClickContext& context, float x, float y,
                              Instant now) {
  const ToolboxGeometry geometry = toolbox_geometry(context.viewport_width, context.viewport_height, context.density);
  if (state.settings_open) return settings_menu_click(state, geometry, x, y, now);
  const ToolboxHit hit = hit_test::toolbox_hit_test(x, y, geometry.bar);
  if (!hit.is_none()) return bar_click(state, context, hit);
  return off_bar_click(state, context, geometry, x, y);
}

void apply_toolbox_click(ToolboxState& state, const ToolboxClick& click) {
  switch (click.kind) {
    case ToolboxClickKind::None:
    case ToolboxClickKind::Duplicate:
    case ToolboxClickKind::Delete:
    case ToolboxClickKind::Undo:
    case ToolboxClickKind::Redo:
    case ToolboxClickKind::CycleRunSpeed:
    case ToolboxClickKind::SaveBlock: return;
    case ToolboxClickKind::ImportJson:
    case ToolboxClickKind::ExportJson:
    case ToolboxClickKind::FitBoard:
    case ToolboxClickKind::CloseSettingsMenu: state.close_settings_menu(); return;
    case ToolboxClickKind::CancelResetHold: state.cancel_reset_hold(); return;
    // Tap makes choose_mode close the settings menu and all pickers. SetMode passes Click, which
    // closes just the mode picker.
    case ToolboxClickKind::CycleMode: choose_mode(state, click.mode, ChoiceSource::Tap); return;
    case ToolboxClickKind::ToggleModePicker:
      state.close_settings_menu();
      // The other two pickers are closed by hand because close_pickers would also clear
      // mode_picker_open, and the toggle below would then always open the picker.
      state.metal_picker_open = false;
      state.port_picker_open = false;
      state.metal_picker_hover = MetalPickerItem::None;
      state.port_picker_hover = PortPickerItem::None;
      state.mode_picker_open = !state.mode_picker_open;
      state.mode_picker_hover = ModePickerItem::None;
      return;
    case ToolboxClickKind::ToggleSettingsMenu:
      state.close_pickers();
      if (state.settings_open) {
        // Closing goes through the method so that a running reset hold is dropped with the menu.
        state.close_settings_menu();
      } else {
        state.settings_open = true;
      }
      state.settings_hover = SettingsItem::None;
      return;
    case ToolboxClickKind::SelectTool:
      choose_tool(state, click.tool, click.touch ? ChoiceSource::Tap : ChoiceSource::Click);
      return;
    case ToolboxClickKind::Pause:
    case ToolboxClickKind::RunStop:
    case ToolboxClickKind::Blocks:
      state.close_settings_menu();
      state.close_pickers();
      return;
    case ToolboxClickKind::SetMode: choose_mode(state, click.mode, ChoiceSource::Click); return;
    case ToolboxClickKind::SelectMetal:
      // The tool is assigned directly, not through select_tool, which would treat a second choice
      // of Metal as a request to toggle its picker.
      paint_with_chosen_tool(state);
      state.tool = ToolKind::Metal;
      state.metal_bridge = click.metal_bridge;
      state.close_pickers();
      return;
    case ToolboxClickKind::SelectPortKind:
      paint_with_chosen_tool(state);
      state.tool = ToolKind::Port;
      state.port_kind = click.port_kind;
      state.close_pickers();
      return;
    case ToolboxClickKind::ClosePicker:
      // Closes one picker per click, in the order mode, metal, port. The last branch relies on
      // off_bar_click sending this kind only while some picker is open.
      if (state.mode_picker_open) {
        state.mode_picker_open = false;
      } else if (state.metal_picker_open) {
        state.metal_picker_open = false;
      } else {
        state.port_picker_open = false;
      }
      return;
  }
}

}  // namespace sim_shell::toolbox
