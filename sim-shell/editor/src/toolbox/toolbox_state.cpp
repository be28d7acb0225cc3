/*
 * Holds the rules for changing the toolbox state and the timed updates that run on it. choose_tool
 * and choose_mode take the source of a choice, because keys, clicks, taps and lessons treat
 * pickers, the settings menu and repeated choices differently. selected_tool and
 * selected_erase_tool translate the mode and tool into the action for the board. The tooltip,
 * highlight and reset hold advance through update functions that are given the time, so nothing
 * here reads a clock.
 */
#include "sim_shell/toolbox/toolbox_state.h"

#include <cmath>

namespace sim_shell::toolbox {

// A new tool closes all pickers; choosing the current one again toggles its picker. For the
// silicon tools and Via a repeat does nothing.
void ToolboxState::select_tool(ToolKind t) {
  if (!tool || *tool != t) {
    tool = t;
    close_pickers();
    return;
  }
  if (t == ToolKind::Metal) {
    metal_picker_open = !metal_picker_open;
    if (metal_picker_open) {
      mode_picker_open = false;
      port_picker_open = false;
      mode_picker_hover = ModePickerItem::None;
    } else {
      metal_picker_hover = MetalPickerItem::None;
    }
  } else if (t == ToolKind::Port) {
    port_picker_open = !port_picker_open;
    if (port_picker_open) {
      mode_picker_open = false;
      metal_picker_open = false;
      mode_picker_hover = ModePickerItem::None;
      metal_picker_hover = MetalPickerItem::None;
    } else {
      port_picker_hover = PortPickerItem::None;
    }
  }
}

namespace {

PortKind next_port_kind(PortKind kind) {
  switch (kind) {
    case PortKind::Input: return PortKind::Output;
    case PortKind::Output: return PortKind::Clock;
    case PortKind::Clock: return PortKind::PowerHigh;
    case PortKind::PowerHigh: return PortKind::Input;
  }
  return PortKind::Input;
}

// Switches to Paint when choosing a tool does; returns whether it did.
bool leave_for_paint(ToolboxState& state) {
  if (!leaves_for_paint(state)) return false;
  state.mode = EditorMode::Paint;
  return true;
}

}  // namespace

// Erase is left out on purpose of the tool choice: there a tool selects what to erase, so the mode
// must survive.
bool leaves_for_paint(const ToolboxState& state) {
  return state.mode == EditorMode::Select || state.mode == EditorMode::Interact;
}

// Returns true only when the choice moved the mode from Select or Interact to Paint. A Lesson
// choice never touches the mode, so it returns false.
bool choose_tool(ToolboxState& state, ToolKind tool, ChoiceSource source) {
  switch (source) {
    case ChoiceSource::Key: {
      state.close_pickers();
      const bool left = leave_for_paint(state);
      // Pressing the key again steps the variant: with Port chosen and Clock as its kind, the next
      // press gives PowerHigh. Metal flips between plain and bridge.
      if (state.tool == tool) {
        if (tool == ToolKind::Port) state.port_kind = next_port_kind(state.port_kind);
        if (tool == ToolKind::Metal) state.metal_bridge = !state.metal_bridge;
      } else {
        state.tool = tool;
      }
      return left;
    }
    case ChoiceSource::Click:
    case ChoiceSource::Tap: {
      state.close_settings_menu();
      // Only the mode picker closes here. select_tool still needs the metal and port flags to
      // toggle, or a second click could never close an open picker.
      state.mode_picker_open = false;
      const bool left = leave_for_paint(state);
      // A tap on Port selects it without opening the port picker, and further taps do not toggle
      // that picker.
      if (source == ChoiceSource::Tap && tool == ToolKind::Port) {
        if (state.tool == ToolKind::Port) return left;
        state.tool = ToolKind::Port;
        state.metal_picker_open = false;
        state.port_picker_open = false;
        return left;
      }
      state.select_tool(tool);
      return left;
    }
    case ChoiceSource::Lesson:
      if (state.tool == tool) return false;
      state.tool = tool;
      state.close_pickers();
      return false;
  }
  return false;
}

void choose_mode(ToolboxState& state, EditorMode mode, ChoiceSource source) {
  if (source == ChoiceSource::Tap) {
    state.close_settings_menu();
    state.close_pickers();
  }
  state.mode = mode;
  state.mode_picker_open = false;
  if (source == ChoiceSource::Key || source == ChoiceSource::Lesson) state.mode_picker_hover = ModePickerItem::None;
}

void ToolboxState::close_pickers() {
  mode_picker_open = false;
  metal_picker_open = false;
  port_picker_open = false;
  mode_picker_hover = ModePickerItem::None;
  metal_picker_hover = MetalPickerItem::None;
  port_picker_hover = PortPickerItem::None;
}

// Also cancels the reset hold, so a hold cannot complete after its menu has closed.
void ToolboxState::close_settings_menu() {
  settings_open = false;
  settings_hover = SettingsItem::None;
  cancel_reset_hold();
}

void ToolboxState::cancel_reset_hold() {
  reset_hold.reset();
  reset_hold_progress = 0.0f;
}

// Pressing any item other than ResetBoard discards a hold in progress, and each press restarts the
// progress from zero.
void ToolboxState::press_settings_item(SettingsItem item, Instant now) {
  if (item == SettingsItem::ResetBoard) {
    reset_hold = ResetHold{now, item};
  } else {
    reset_hold.reset();
  }
  reset_hold_progress = 0.0f;
}

void ToolboxState::clear_bar_hover() {
  hovered = ToolboxHit::none();
  hover_candidate = ToolboxHit::none();
  tooltip = ToolboxHit::none();
  hover_since.reset();
}

// Ignores the mode, so callers must check for Erase themselves. Both silicon kinds share one tool
// and differ in the parameter, 0 for N and 1 for P.
ActiveToolChoice selected_erase_tool(const ToolboxState& state) {
  if (!state.tool) return {ActiveTool::None, 0};
  switch (*state.tool) {
    case ToolKind::Metal: return {state.metal_bridge ? ActiveTool::EraseMetalBridge : ActiveTool::EraseMetal, 0};
    case ToolKind::SiliconN: return {ActiveTool::EraseSilicon, 0};
    case ToolKind::SiliconP: return {ActiveTool::EraseSilicon, 1};
    case ToolKind::Via: return {ActiveTool::EraseVia, 0};
    case ToolKind::Port: return {ActiveTool::ErasePort, static_cast<uint8_t>(state.port_kind)};
  }
  return {ActiveTool::None, 0};
}

ActiveToolChoice selected_tool(const ToolboxState& state) {
  switch (state.mode) {
    case EditorMode::Select:
    case EditorMode::Interact: return {ActiveTool::None, 0};
    case EditorMode::Erase: return selected_erase_tool(state);
    case EditorMode::Paint: break;
  }
  if (!state.tool) return {ActiveTool::None, 0};
  switch (*state.tool) {
    case ToolKind::Metal: return {state.metal_bridge ? ActiveTool::PaintMetalBridge : ActiveTool::PaintMetal, 0};
    case ToolKind::SiliconN: return {ActiveTool::PaintNSilicon, 0};
    case ToolKind::SiliconP: return {ActiveTool::PaintPSilicon, 0};
    case ToolKind::Via:
    case ToolKind::Port: return {ActiveTool::PlaceVia, 0};
  }
  return {ActiveTool::None, 0};
}

void update_tooltip(ToolboxState& state, Instant now) {
  if (!state.hover_since) return;
  // Once the pointer's item and the timed candidate differ, the timer is void and the tooltip
  // disappears at once.
  if (state.hover_candidate != state.hovered) {
    state.hover_since.reset();
    state.tooltip = ToolboxHit::none();
    return;
  }
  if (now - *state.hover_since >= kTooltipDelay) state.tooltip = state.hover_candidate;
}

void update_highlight(ToolboxState& state, float dt) {
  // Written as a negated comparison so that a NaN time step is rejected along with zero and
  // negative ones.
  if (!(dt > 0.0f) || !state.tool) return;
  const float target = static_cast<float>(*state.tool);
  const float step = kHighlightSpeed * dt;
  const float distance = target - state.highlight;
  // Snapping within one step prevents overshoot: with a step of 0.2, a distance of 0.15 lands on
  // the target, while -1 moves by -0.2.
  if (std::fabs(distance) <= step) {
    state.highlight = target;
  } else {
    state.highlight += distance > 0.0f ? step : -step;
  }
}

bool update_reset_hold(ToolboxState& state, Instant now) {
  if (!state.reset_hold) {
    state.reset_hold_progress = 0.0f;
    return false;
  }
  // A clock that went backwards counts as no time held.
  const auto elapsed = now > state.reset_hold->started ? now - state.reset_hold->started : Instant::duration::zero();
  const float seconds = std::chrono::duration<float>(elapsed).count();
  // The progress is capped at full: 1.5 seconds gives 0.5, and 4 seconds gives 1.
  state.reset_hold_progress = std::fmin(seconds / 3.0f, 1.0f);
  if (std::chrono::duration_cast<std::chrono::seconds>(elapsed) < kResetHoldDuration) return false;
  // Closing the menu clears the hold, so true is returned once per hold and the click on release
  // finds nothing left to cancel.
  state.close_settings_menu();
  return true;
}

}  // namespace sim_shell::toolbox
