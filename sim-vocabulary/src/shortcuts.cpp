/*
 * Maps key presses on the editor to actions through one constant table. Each row ties an action to
 * a caption and one or two keys, and each key carries the rule its modifiers must meet. The
 * table's order has to match the action enumeration, because lookup by action is plain indexing.
 * Lookup by key scans the rows in three rounds, so that a row with a narrower claim on a letter
 * beats one that takes it with any modifiers.
 */
#include "sim_vocabulary/shortcuts.h"

namespace sim_vocabulary::toolbox {
namespace {

using Action = ShortcutAction;
using Kind = ShortcutKeyKind;
using Mods = ShortcutModifiers;

constexpr ShortcutKey character(char c, Mods modifiers = Mods::Any) { return {Kind::Character, c, modifiers}; }
// Named keys leave the character at 0, since the lookup compares characters only for
// Kind::Character.
constexpr ShortcutKey named(Kind kind) { return {kind, 0, Mods::Any}; }

// The last number is how many of the two key slots are filled; here the second holds a default key
// that must not count.
constexpr Shortcut entry(Action action, std::string_view caption, ShortcutKey key) {
  return {action, false, caption, {key, ShortcutKey{}}, 1};
}
constexpr Shortcut entry(Action action, std::string_view caption, ShortcutKey key, ShortcutKey other) {
  return {action, false, caption, {key, other}, 2};
}
// Sets the flag that limits the row to an active selection, which lets it share a letter with an
// ordinary row, as R does.
constexpr Shortcut selection_entry(Action action, std::string_view caption, ShortcutKey key) {
  return {action, true, caption, {key, ShortcutKey{}}, 1};
}

// Letters and digits act whatever the modifiers, except where an entry asks for Ctrl.
constexpr Shortcut kShortcuts[] = {
    entry(Action::ToolMetal, "1", character('1')),
    entry(Action::ToolSiliconN, "2", character('2')),
    entry(Action::ToolSiliconP, "3", character('3')),
    entry(Action::ToolVia, "4", character('4')),
    entry(Action::ToolPort, "5", character('5')),
    entry(Action::ModePaint, "B", character('b')),
    entry(Action::ModeErase, "E", character('e')),
    entry(Action::ModeSelect, "V", character('v')),
    entry(Action::PauseToggle, "P", character('p')),
    entry(Action::RunStop, "R", character('r'), named(Kind::Enter)),
    entry(Action::Undo, "Ctrl+Z", character('z', Mods::CtrlNoShift)),
    entry(Action::Redo, "Ctrl+Y", character('y', Mods::Ctrl), character('z', Mods::CtrlShift)),
    entry(Action::Duplicate, "Ctrl+D", character('d', Mods::Ctrl)),
    entry(Action::Delete, "Del", named(Kind::Delete), named(Kind::Backspace)),
    entry(Action::Cancel, "", named(Kind::Escape)),
    entry(Action::StepTick, ".", character('.')),
    entry(Action::Copy, "Ctrl+C", character('c', Mods::Ctrl)),
    entry(Action::Cut, "Ctrl+X", character('x', Mods::Ctrl)),
    entry(Action::Paste, "Ctrl+V", character('v', Mods::Ctrl)),
    selection_entry(Action::TurnClockwise, "R", character('r', Mods::Plain)),
    selection_entry(Action::TurnAnticlockwise, "Shift+R", character('r', Mods::ShiftNoCtrl)),
    selection_entry(Action::Mirror, "M", character('m', Mods::Plain)),
    entry(Action::SaveBlock, "Ctrl+B", character('b', Mods::CtrlNoShift)),
    entry(Action::Blocks, "Ctrl+Shift+B", character('b', Mods::CtrlShift)),
    entry(Action::SpeedDown, "[", character('[')),
    entry(Action::SpeedUp, "]", character(']')),
    entry(Action::FitBoard, "Home", named(Kind::Home)),
    entry(Action::ZoomIn, "+", character('='), character('+')),
    entry(Action::ZoomOut, "-", character('-')),
};

// Runs at compile time, so a row inserted or moved out of enumeration order stops the build
// instead of making shortcut() return a neighbour's entry.
constexpr bool in_action_order() {
  for (size_t i = 0; i < std::size(kShortcuts); ++i) {
    if (static_cast<size_t>(kShortcuts[i].action) != i) return false;
  }
  return true;
}
static_assert(in_action_order(), "shortcut(action) indexes the table by action");

// Ctrl alone leaves Shift free, so Ctrl+Shift+V still pastes, whereas Z and B need the stricter
// rules because Shift picks a different action there.
bool modifiers_match(Mods required, bool ctrl_held, bool shift_held) {
  switch (required) {
    case Mods::Any: return true;
    case Mods::Ctrl: return ctrl_held;
    case Mods::CtrlNoShift: return ctrl_held && !shift_held;
    case Mods::CtrlShift: return ctrl_held && shift_held;
    case Mods::Plain: return !ctrl_held && !shift_held;
    case Mods::ShiftNoCtrl: return shift_held && !ctrl_held;
  }
  return false;
}

}  // namespace

std::span<const Shortcut> shortcuts() { return kShortcuts; }

// The action must have a row, as the index isn't checked. The reference points into the static
// table and stays valid for the whole run.
const Shortcut& shortcut(ShortcutAction action) { return kShortcuts[static_cast<size_t>(action)]; }

std::string_view shortcut_caption(ShortcutAction action) { return shortcut(action).caption; }

std::optional<ShortcutAction> shortcut_for_key(ShortcutKeyKind kind, char character, bool ctrl_held, bool shift_held,
                                               bool selection_active) {
  // Three rounds, most particular first: the selection's keys, keys that name modifiers,
  // then keys that take any.
  for (int round = 0; round < 3; ++round) {
    for (const Shortcut& entry : kShortcuts) {
      // Round 0 keeps only selection rows, and only while a selection is active; the later rounds
      // skip those rows altogether.
      if (round == 0 ? !(entry.on_selection && selection_active) : entry.on_selection) continue;
      for (const ShortcutKey& key : entry.used_keys()) {
        if (key.kind != kind || (kind == Kind::Character && key.character != character)) continue;
        // With Ctrl+B this passes over ModePaint, which comes earlier in the table but takes any
        // modifiers, and SaveBlock answers. Ctrl+R finds nothing in rounds 0 and 1, even with a
        // selection, and falls through to RunStop in round 2.
        if (round == 1 && key.modifiers == Mods::Any) continue;
        if (round == 2 && key.modifiers != Mods::Any) continue;
        if (modifiers_match(key.modifiers, ctrl_held, shift_held)) return entry.action;
      }
    }
  }
  return std::nullopt;
}

}  // namespace sim_vocabulary::toolbox
