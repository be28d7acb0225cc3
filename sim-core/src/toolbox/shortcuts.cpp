#include "sim_core/toolbox/shortcuts.h"

namespace sim_core::toolbox {
namespace {

using Action = ShortcutAction;
using Kind = ShortcutKeyKind;
using Mods = ShortcutModifiers;

constexpr ShortcutKey character(char c, Mods modifiers = Mods::Any) { return {Kind::Character, c, modifiers}; }
constexpr ShortcutKey named(Kind kind) { return {kind, 0, Mods::Any}; }

constexpr Shortcut entry(Action action, std::string_view caption, ShortcutKey key) {
  // The last value counts the keys in use; here the second slot is just a default-constructed
  // filler.
  return {action, caption, {key, ShortcutKey{}}, 1};
}
constexpr Shortcut entry(Action action, std::string_view caption, ShortcutKey key, ShortcutKey other) {
  return {action, caption, {key, other}, 2};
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
    entry(Action::SpeedDown, "[", character('[')),
    entry(Action::SpeedUp, "]", character(']')),
};

// Row i must hold the action whose enum value is i. Swapping two rows, or adding an action
// mid-enum without its row, stops the build.
constexpr bool in_action_order() {
  for (size_t i = 0; i < std::size(kShortcuts); ++i) {
    if (static_cast<size_t>(kShortcuts[i].action) != i) return false;
  }
  return true;
}
static_assert(in_action_order(), "shortcut(action) indexes the table by action");

// Ctrl alone ignores Shift, so Ctrl+Shift+Y still means redo. The Z entries do look at Shift,
// which keeps undo and redo from both matching one press.
bool modifiers_match(Mods required, bool ctrl_held, bool shift_held) {
  switch (required) {
    case Mods::Any: return true;
    case Mods::Ctrl: return ctrl_held;
    case Mods::CtrlNoShift: return ctrl_held && !shift_held;
    case Mods::CtrlShift: return ctrl_held && shift_held;
  }
  return false;
}

}  // namespace

std::span<const Shortcut> shortcuts() { return kShortcuts; }

const Shortcut& shortcut(ShortcutAction action) { return kShortcuts[static_cast<size_t>(action)]; }

std::string_view shortcut_caption(ShortcutAction action) { return shortcut(action).caption; }

std::optional<ShortcutAction> shortcut_for_key(ShortcutKeyKind kind, char character, bool ctrl_held, bool shift_held) {
  for (const Shortcut& entry : kShortcuts) {
    for (const ShortcutKey& key : entry.used_keys()) {
      // The character counts just for character keys and is compared exactly, so letters have to
      // arrive in lower case. For named keys such as Enter it is ignored.
      if (key.kind != kind || (kind == Kind::Character && key.character != character)) continue;
      // A modifier mismatch continues the search: Ctrl+Shift+Z fails on the Undo row and is then
      // found as the second key of Redo.
      if (modifiers_match(key.modifiers, ctrl_held, shift_held)) return entry.action;
    }
  }
  return std::nullopt;
}

}  // namespace sim_core::toolbox
