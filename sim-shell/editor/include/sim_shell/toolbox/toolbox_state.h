#pragma once

#include <chrono>
#include <optional>

#include "sim_vocabulary/toolbox.h"

// What the user has chosen in the toolbox (mode, tool, Metal/Metal Bridge, port kind),
// which pickers and menus are open, and the hover and tooltip targets the renderer
// highlights. Lives inside the input state for the whole run.
namespace sim_shell::toolbox {

using sim_core::board::PortKind;
using sim_vocabulary::toolbox::ActiveTool;
using sim_vocabulary::toolbox::ActiveToolChoice;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::HistoryButton;
using sim_vocabulary::toolbox::MetalPickerItem;
using sim_vocabulary::toolbox::ModePickerItem;
using sim_vocabulary::toolbox::PortPickerItem;
using sim_vocabulary::toolbox::SelectionButton;
using sim_vocabulary::toolbox::SettingsItem;
using sim_vocabulary::toolbox::ToolboxHit;
using sim_vocabulary::toolbox::ToolboxHitKind;
using sim_vocabulary::toolbox::ToolKind;

// The same clock as the shell's event instants.
using Instant = std::chrono::steady_clock::time_point;

// Seconds a pointer rests on a bar item before its tooltip shows.
inline constexpr std::chrono::milliseconds kTooltipDelay{400};
// Tool slots per second the selection ring travels.
inline constexpr float kHighlightSpeed = 24.0f;
// Whole seconds Reset Board must be held.
inline constexpr std::chrono::seconds kResetHoldDuration{3};

// A press held on a settings-menu item (only Reset Board acts on a hold).
struct ResetHold {
  Instant started{};
  SettingsItem item = SettingsItem::ResetBoard;
};

struct ToolboxState {
  // Bar item under the pointer when the current hover began, and when that was.
  ToolboxHit hover_candidate;
  std::optional<Instant> hover_since;
  // Animated position of the selection ring, in tool slots.
  float highlight = 0.0f;
  std::optional<ToolKind> tool = ToolKind::Metal;
  // Bar item under the pointer now, and the item whose tooltip shows.
  ToolboxHit hovered;
  ToolboxHit tooltip;
  // The Metal tool paints metal bridges.
  bool metal_bridge = false;
  bool mode_picker_open = false;
  bool metal_picker_open = false;
  bool port_picker_open = false;
  MetalPickerItem metal_picker_hover = MetalPickerItem::None;
  EditorMode mode = EditorMode::Interact;
  // Kind given to new ports.
  PortKind port_kind = PortKind::Input;
  ModePickerItem mode_picker_hover = ModePickerItem::None;
  PortPickerItem port_picker_hover = PortPickerItem::None;

  // The settings menu, the side-panel hovers and the Reset Board hold sit here too, so
  // the toolbox's per-frame duties and click rules work on this one record.
  bool settings_open = false;
  SettingsItem settings_hover = SettingsItem::None;
  HistoryButton history_hover = HistoryButton::None;
  SelectionButton selection_hover = SelectionButton::None;
  std::optional<ResetHold> reset_hold;
  // Reset Board hold progress, 0..1.
  float reset_hold_progress = 0.0f;

  // Selecting another tool (or any tool when none is selected) selects it and closes the
  // pickers. Selecting the selected tool again toggles the metal picker for Metal and the
  // port picker for Port, and does nothing for the others.
  void select_tool(ToolKind t);

  // Closes the mode, metal and port pickers and clears their hover targets.
  void close_pickers();
  // Closes the settings menu: hover none, Reset Board hold cancelled.
  void close_settings_menu();
  void cancel_reset_hold();
  // A press on a settings item: a hold starts on Reset Board, any other item clears it.
  // The progress restarts at 0 either way.
  void press_settings_item(SettingsItem item, Instant now);
  // Hovered, hover candidate and tooltip become None; the hover time is cleared.
  void clear_bar_hover();
};

// Who chooses a tool or a mode. Each has its own side effects on the toolbox.
enum class ChoiceSource : uint8_t {
  Key = 0,     // keys 1-5, B, E, V
  Click = 1,   // a mouse release on a tool slot or a mode picker item
  Tap = 2,     // a touch tap on a tool slot or the mode button
  Lesson = 3,  // a lesson's set_tool or set_editor_mode
};

// Choosing a tool, on the bar or in its picker, is choosing to paint with it: Select and
// Interact give way to Paint (Erase stays, to erase with the tool's kind).
bool leaves_for_paint(const ToolboxState& state);

// Chooses `tool`:
// - Key: closes the pickers, leaves Select or Interact mode for Paint; the selected tool
//   again cycles its variant (Metal and Metal Bridge, or the port kinds).
// - Click: closes the settings menu and the mode picker, leaves Select or Interact mode
//   for Paint, then `select_tool`.
// - Tap: as Click, except that Port never toggles the port picker (holding it does).
// - Lesson: another tool is selected with the pickers closed; the selected one changes
//   nothing, so its picker stays as the user left it.
// Returns whether the choice left Select or Interact mode: the caller then ends the
// selection.
bool choose_tool(ToolboxState& state, ToolKind tool, ChoiceSource source);

// Chooses `mode`:
// - Key, Click and Lesson: sets it and closes the mode picker (Key and Lesson also clear
//   its hover target); the selection and a stroke in progress are the caller's.
// - Tap (the mode button cycling): closes the settings menu and every picker first.
void choose_mode(ToolboxState& state, EditorMode mode, ChoiceSource source);

// The tool a press acts with: nothing in Select and Interact modes; in Paint mode the
// painting tool (Via and Port both place a via, Port presses being handled before strokes);
// in Erase mode the erase variant.
ActiveToolChoice selected_tool(const ToolboxState& state);
// The erase variant of the selected tool whatever the mode: Metal erases metal or metal
// bridges, silicon erases its kind, Port erases ports of the current kind.
ActiveToolChoice selected_erase_tool(const ToolboxState& state);

// Per-frame duties, run by the shell every frame in this order (with the touch toolbox
// hold between the highlight and the Reset Board hold).

// Shows the tooltip of the hovered bar item once it has rested there for 0.4 s; a hover
// that moved on to another item drops the tooltip and restarts the wait.
void update_tooltip(ToolboxState& state, Instant now);
// Moves the selection ring toward the selected tool by 24 x dt tool slots, landing on it
// when closer; with no tool selected or dt <= 0 it stays.
void update_highlight(ToolboxState& state, float dt);
// Advances the Reset Board hold. Returns true once the hold has lasted 3 whole seconds:
// the menu is then closed and the hold cleared, and the caller requests the reset.
bool update_reset_hold(ToolboxState& state, Instant now);

}  // namespace sim_shell::toolbox
