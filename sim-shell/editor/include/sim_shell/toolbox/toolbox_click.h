#pragma once

#include <cstdint>

#include "sim_render/toolbox/layout.h"
#include "sim_shell/toolbox/toolbox_state.h"

// What a click (mouse release or touch tap) on the toolbox does. Deciding is pure:
// `toolbox_click_at` returns a `ToolboxClick`; `apply_toolbox_click` makes its changes to
// the toolbox state, and the input layer performs the rest (commands, board I/O
// requests, selection edits) from the same value.
namespace sim_shell::toolbox {

using sim_render::toolbox::ButtonPairLayout;
using sim_render::toolbox::PickerLayout;
using sim_render::toolbox::SelectionActionLayout;
using sim_render::toolbox::SettingsMenuLayout;
using sim_render::toolbox::ToolboxLayout;

// Every toolbox element's layout for one viewport and density.
struct ToolboxGeometry {
  ToolboxLayout bar;
  ButtonPairLayout history;
  SelectionActionLayout selection_actions;
  PickerLayout mode_picker;
  ButtonPairLayout metal_picker;
  PickerLayout port_picker;
  SettingsMenuLayout settings_menu;
};

ToolboxGeometry toolbox_geometry(float width, float height, float density);

// The selection-action panel shows in Select mode with a non-empty selection while the
// settings menu and every picker are closed.
bool selection_actions_shown(const ToolboxState& state, bool selection_non_empty);

// Whether the point belongs to the toolbox: the whole window while the settings menu or
// a picker is open (so a click anywhere closes it); otherwise the bar, the history panel
// and, when shown, the selection-action panel.
bool toolbox_covers_point(const ToolboxState& state, const ToolboxGeometry& geometry, bool selection_actions_shown,
                          float x, float y);

enum class ToolboxClickKind : uint8_t {
  // Nothing happens (also: an unavailable history button, a Reset Board release).
  None = 0,
  // Settings menu items: close the menu; the input layer requests the import or export.
  ImportJson = 1,
  ExportJson = 2,
  // Released on Reset Board before the 3 seconds were up.
  CancelResetHold = 3,
  // A click off the menu's items while it is open only closes it.
  CloseSettingsMenu = 4,
  // Touch on the mode button: `mode` is the next mode.
  CycleMode = 5,
  // Mouse on the mode button.
  ToggleModePicker = 6,
  ToggleSettingsMenu = 7,
  // A tool slot: `tool`; `touch` keeps a tap on Port from toggling the port picker.
  SelectTool = 8,
  // The input layer queues the pause toggle (when running) or the run/stop command.
  Pause = 9,
  RunStop = 10,
  // Mode picker item `mode`.
  SetMode = 11,
  // Metal picker item: Metal with `metal_bridge`.
  SelectMetal = 12,
  // Port picker item `port_kind`.
  SelectPortKind = 13,
  // Selection-action buttons: the input layer applies them to the selection.
  Duplicate = 14,
  Delete = 15,
  // History buttons, only when available: the input layer appends Undo or Redo.
  Undo = 16,
  Redo = 17,
  // A click outside everything closes the innermost open picker.
  ClosePicker = 18,
  // Settings menu: fit the board to the window (the menu closes), or take the next run
  // speed, from Fastest back to 1x (the menu stays open to show it).
  FitBoard = 19,
  CycleRunSpeed = 20,
  // The Blocks button: the input layer asks the shell for the Blocks picker.
  Blocks = 21,
  // Save as block on the selection bar: the input layer opens the name field.
  SaveBlock = 22,
};

struct ToolboxClick {
  ToolboxClickKind kind = ToolboxClickKind::None;
  ToolKind tool = ToolKind::Metal;
  EditorMode mode = EditorMode::Paint;
  PortKind port_kind = PortKind::Input;
  bool metal_bridge = false;
  bool touch = false;
  // The input layer resets the selection editor and clears the Select-mode presses
  // (mouse and touch) after applying the click.
  bool resets_selection = false;
  friend bool operator==(const ToolboxClick&, const ToolboxClick&) = default;
};

// What the click decision needs besides the toolbox state.
struct ToolboxClickContext {
  float viewport_width = 800.0f;
  float viewport_height = 600.0f;
  float density = 1.0f;
  bool touch_input = false;
  bool selection_actions_shown = false;
  bool can_undo = false;
  bool can_redo = false;
};

// The effect of a click at (x, y) at `now` (the Reset Board hold is timed against it).
ToolboxClick toolbox_click_at(const ToolboxState& state, const ToolboxClickContext& context, float x, float y,
                              Instant now);

// Applies the toolbox-state part of a click: pickers, settings menu, mode, tool, Metal
// Bridge choice and port kind.
void apply_toolbox_click(ToolboxState& state, const ToolboxClick& click);

}  // namespace sim_shell::toolbox
