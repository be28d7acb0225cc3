/*
 * Chooses the mouse cursor shape from the current input state, which it only reads.
 * mouse_cursor_shape settles drags, open menus and toolbox hits first, and asks
 * grid_cursor_at_screen about the board cell under the pointer only when none of them applies. On
 * the grid the shape depends on the editor mode, so one cell can give different cursors in Paint,
 * Erase, Select and Interact.
 */
#include "sim_shell/input/ui_cursor.h"

#include "sim_render/toolbox/hit_test.h"
#include "sim_shell/input/port.h"
#include "sim_shell/input/toolbox_bridge.h"

namespace sim_shell::input {

using sim_core::board::BoardCell;
using sim_core::board::EraseTarget;

UiCursor grid_cursor_at_screen(const InputState& input, float x, float y, const InputContext& context) {
  const Cell cell = screen_to_cell(context, x, y);
  const toolbox::ToolboxState& state = input.toolbox;
  switch (state.mode) {
    case EditorMode::Paint:
      if (!state.tool) return UiCursor::Default;
      // The refusal is tied to one remembered cell, so moving to a neighbouring cell brings the
      // crosshair back.
      if (input.invalid_place.flag && input.invalid_place.cell == cell) return UiCursor::NotAllowed;
      return UiCursor::Crosshair;
    case EditorMode::Erase: {
      const toolbox::ActiveToolChoice erase = toolbox::selected_erase_tool(state);
      if (!state.tool || erase.tool == ActiveTool::None || context.board == nullptr) return UiCursor::Default;
      // The cast passes the tool's numeric value on, so the erase values of ActiveTool must stay
      // matched with EraseTarget.
      const bool changes =
          context.board->erase_would_change(cell, static_cast<EraseTarget>(erase.tool), erase.parameter);
      return changes ? UiCursor::Crosshair : UiCursor::Default;
    }
    case EditorMode::Select: return input.selection.is_selected(cell) ? UiCursor::Move : UiCursor::Crosshair;
    case EditorMode::Interact: {
      const BoardCell* contents = context.board != nullptr ? context.board->get(cell) : nullptr;
      return contents != nullptr && contents->port ? UiCursor::Pointer : UiCursor::Default;
    }
  }
  return UiCursor::Default;
}

UiCursor mouse_cursor_shape(const InputState& input, const InputContext& context) {
  // A drag in progress wins over everything below, even with no cursor position or while over the
  // toolbox.
  if (input.selection.moving || input.pan_anchor) return UiCursor::Grabbing;
  if (input.space_held) return UiCursor::Grab;
  if (!input.cursor) return UiCursor::Default;
  const float x = input.cursor->x;
  const float y = input.cursor->y;
  const float width = context.viewport_width;
  const float height = context.viewport_height;
  const toolbox::ToolboxState& state = input.toolbox;
  const auto bar = sim_render::toolbox::layout::toolbox_layout_with_density(width, height, input.density);
  const bool on_bar_item = !sim_render::toolbox::hit_test::toolbox_hit_test(x, y, bar).is_none();

  // An open menu or picker decides alone: the first one open, in this order.
  const auto open_element = [&](bool inside) { return inside || on_bar_item ? UiCursor::Pointer : UiCursor::Default; };
  // Each of these returns at once, so the history and selection panels don't affect the cursor
  // while a menu is open.
  if (state.settings_open) return open_element(settings_menu_contains(input, x, y, width, height));
  if (state.mode_picker_open) return open_element(mode_picker_contains(input, x, y, width, height));
  if (state.metal_picker_open) return open_element(metal_picker_contains(input, x, y, width, height));
  if (state.port_picker_open) return open_element(port_picker_contains(input, x, y, width, height));

  if (on_bar_item || history_contains(input, x, y, width, height) ||
      selection_actions_contains(input, x, y, width, height)) {
    return UiCursor::Pointer;
  }
  return grid_cursor_at_screen(input, x, y, context);
}

}  // namespace sim_shell::input
