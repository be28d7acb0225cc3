#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sim_vocabulary/toolbox.h"

// The keyboard shortcuts: which keys perform which editor action, and how a tooltip names
// them. The key handler and the tooltips both read this one table, so a tooltip always
// names the key that does what it says.
namespace sim_vocabulary::toolbox {

// What a shortcut does. The tool actions follow `ToolKind` order and the mode actions
// `EditorMode` order.
enum class ShortcutAction : uint8_t {
  ToolMetal = 0,
  ToolSiliconN = 1,
  ToolSiliconP = 2,
  ToolVia = 3,
  ToolPort = 4,
  ModePaint = 5,
  ModeErase = 6,
  ModeSelect = 7,
  PauseToggle = 8,
  RunStop = 9,
  Undo = 10,
  Redo = 11,
  Duplicate = 12,
  Delete = 13,
  Cancel = 14,    // close the settings menu, or drop previews and the selection
  StepTick = 15,  // while paused: advance the simulation by exactly one tick
  Copy = 16,
  Cut = 17,
  Paste = 18,
  TurnClockwise = 19,  // the selection or the floating cells
  TurnAnticlockwise = 20,
  Mirror = 21,
  SaveBlock = 22,
  Blocks = 23,     // the picker of saved blocks
  SpeedDown = 24,  // the next slower run speed
  SpeedUp = 25,    // the next faster run speed
  FitBoard = 26,   // zoom and move so that the whole board fits the window
  ZoomIn = 27,     // one zoom level in, around the window's middle
  ZoomOut = 28,    // one zoom level out, on into the overview
};

// A key a shortcut names: a character, or one of a few keys without text.
enum class ShortcutKeyKind : uint8_t { Character = 0, Enter = 1, Delete = 2, Backspace = 3, Escape = 4, Home = 5 };

// What a key needs from Ctrl and Shift. Super counts as Ctrl; Alt is never consulted.
enum class ShortcutModifiers : uint8_t {
  Any = 0,          // pressed with or without modifiers
  Ctrl = 1,         // Ctrl held, Shift either way
  CtrlNoShift = 2,  // Ctrl held, Shift not held
  CtrlShift = 3,    // Ctrl and Shift held
  Plain = 4,        // neither Ctrl nor Shift held
  ShiftNoCtrl = 5,  // Shift held, Ctrl not held
};

struct ShortcutKey {
  ShortcutKeyKind kind = ShortcutKeyKind::Character;
  char character = 0;  // lower case; Character keys only
  ShortcutModifiers modifiers = ShortcutModifiers::Any;
};

struct Shortcut {
  ShortcutAction action = ShortcutAction::Cancel;
  // Acts only on a selection (or floating cells), and then wins over the key's other use.
  bool on_selection = false;
  std::string_view caption;           // the key as a tooltip names it; empty when none does
  std::array<ShortcutKey, 2> keys{};  // the first `key_count` are used
  uint8_t key_count = 0;

  std::span<const ShortcutKey> used_keys() const { return {keys.data(), key_count}; }
};

// Every shortcut, one entry per action in `ShortcutAction` order.
std::span<const Shortcut> shortcuts();

const Shortcut& shortcut(ShortcutAction action);

// The key a tooltip names for the action, e.g. "1", "Ctrl+Z" or "Del".
std::string_view shortcut_caption(ShortcutAction action);

// The action of a key press. `character` is the key's text lower-cased (Character keys
// only); absent when the key with these modifiers does nothing. A key that asks for
// modifiers wins over the same key pressed with any; `selection_active` lets the
// selection's own keys act.
std::optional<ShortcutAction> shortcut_for_key(ShortcutKeyKind kind, char character, bool ctrl_held, bool shift_held,
                                               bool selection_active = false);

constexpr ShortcutAction tool_shortcut(ToolKind tool) {
  return static_cast<ShortcutAction>(static_cast<uint8_t>(ShortcutAction::ToolMetal) + static_cast<uint8_t>(tool));
}

// No key selects Interact mode.
constexpr std::optional<ShortcutAction> mode_shortcut(EditorMode mode) {
  if (mode == EditorMode::Interact) return std::nullopt;
  return static_cast<ShortcutAction>(static_cast<uint8_t>(ShortcutAction::ModePaint) + static_cast<uint8_t>(mode));
}

constexpr std::optional<ToolKind> shortcut_tool(ShortcutAction action) {
  if (action > ShortcutAction::ToolPort) return std::nullopt;
  return static_cast<ToolKind>(static_cast<uint8_t>(action) - static_cast<uint8_t>(ShortcutAction::ToolMetal));
}

constexpr std::optional<EditorMode> shortcut_mode(ShortcutAction action) {
  if (action < ShortcutAction::ModePaint || action > ShortcutAction::ModeSelect) return std::nullopt;
  return static_cast<EditorMode>(static_cast<uint8_t>(action) - static_cast<uint8_t>(ShortcutAction::ModePaint));
}

}  // namespace sim_vocabulary::toolbox
