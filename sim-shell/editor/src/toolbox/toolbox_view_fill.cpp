/*
 * Flattens the toolbox state and the caller's inputs into one view value for the renderer, with
 * optionals resolved to plain values and the tooltip filled in for touch input.
 */
#include "sim_shell/toolbox/toolbox_view_fill.h"

namespace sim_shell::toolbox {

sim_render::toolbox::ToolboxView toolbox_view(const ToolboxState& state, const ToolboxViewInputs& inputs) {
  sim_render::toolbox::ToolboxView view;
  view.highlight = state.highlight;
  view.opacity = inputs.opacity;
  view.slide_offset = 0.0f;
  view.reset_hold_progress = state.reset_hold_progress;
  view.density = inputs.density;
  view.hovered = state.hovered;
  view.tooltip = state.tooltip;
  view.port_kind = state.port_kind;
  view.mode_picker_hover = state.mode_picker_hover;
  view.port_picker_hover = state.port_picker_hover;
  view.settings_hover = state.settings_hover;
  view.reset_hold_item = state.reset_hold ? state.reset_hold->item : SettingsItem::None;
  view.metal_picker_hover = state.metal_picker_hover;
  view.history_hover = state.history_hover;
  view.selection_hover = state.selection_hover;
  view.tool_selected = state.tool.has_value();
  // Metal is only a filler for "no tool"; tool_selected tells the two cases apart, so a reader of
  // the view must check that first.
  view.tool = state.tool.value_or(ToolKind::Metal);
  view.running = inputs.running;
  view.paused = inputs.paused;
  view.mode = state.mode;
  view.metal_bridge = state.metal_bridge;
  view.mode_picker_open = state.mode_picker_open;
  view.metal_picker_open = state.metal_picker_open;
  view.port_picker_open = state.port_picker_open;
  view.can_undo = inputs.can_undo;
  view.can_redo = inputs.can_redo;
  view.selection_actions_shown = inputs.selection_actions_shown;
  view.duplicating = inputs.duplicating;
  view.settings_open = state.settings_open;

  const bool picker_open = state.mode_picker_open || state.metal_picker_open || state.port_picker_open;
  // A tooltip already set by hovering and an open picker both win over this one. Otherwise the
  // Port tool, or Metal with the bridge variant on, keeps its own tooltip up for as long as it is
  // selected; plain Metal and the other tools get none.
  if (inputs.touch_input && view.tooltip.is_none() && !picker_open && state.tool) {
    if (*state.tool == ToolKind::Port || (*state.tool == ToolKind::Metal && state.metal_bridge)) {
      view.tooltip = ToolboxHit::tool_item(*state.tool);
    }
  }
  return view;
}

}  // namespace sim_shell::toolbox
