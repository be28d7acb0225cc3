#pragma once

#include <string_view>

#include "sim_render/toolbox/vocabulary.h"

namespace sim_render::toolbox {

// What the toolbox shows in one frame: the user's choices, the hover and tooltip targets
// and the simulation state the buttons reflect. Filled by the shell every frame.
struct ToolboxView {
  // Animated position of the selection ring, in tool slots 0..4.
  float highlight = 0.0f;
  // Opacity of the whole toolbox; at 0.001 or below no toolbox shape is drawn.
  float opacity = 1.0f;
  // Pixels every toolbox shape moves down.
  float slide_offset = 0.0f;
  // Reset Board hold, 0..1.
  float reset_hold_progress = 0.0f;
  float density = 1.0f;

  ToolboxHit hovered;
  ToolboxHit tooltip;
  PortKind port_kind = PortKind::Input;
  ModePickerItem mode_picker_hover = ModePickerItem::None;
  PortPickerItem port_picker_hover = PortPickerItem::None;
  SettingsItem settings_hover = SettingsItem::None;
  // The settings item the Reset Board hold rests on; the progress bar shows only on
  // ResetBoard.
  SettingsItem reset_hold_item = SettingsItem::None;
  MetalPickerItem metal_picker_hover = MetalPickerItem::None;
  // The run speed as the settings menu names it ("1×" ... "Fastest"), borrowed from the
  // shell's table of speeds.
  std::string_view run_speed_label;
  HistoryButton history_hover = HistoryButton::None;
  SelectionButton selection_hover = SelectionButton::None;

  bool tool_selected = false;
  ToolKind tool = ToolKind::Metal;
  bool running = false;
  bool paused = false;
  EditorMode mode = EditorMode::Paint;
  // The Metal tool paints metal bridges.
  bool metal_bridge = false;
  bool mode_picker_open = false;
  bool metal_picker_open = false;
  bool port_picker_open = false;
  bool can_undo = false;
  bool can_redo = false;
  bool selection_actions_shown = false;
  // A duplicate of the selection is being placed.
  bool duplicating = false;
  bool settings_open = false;
};

}  // namespace sim_render::toolbox
