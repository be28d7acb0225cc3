/*
 * Checks the shortcut table from both ends: key presses with expected actions, and then each row
 * of the table fed back through the lookup. The second check turns a key's modifier rule into a
 * concrete Ctrl and Shift state, and spells the key as text to compare with the caption. A last
 * test covers the conversions between actions and the tool and mode enumerations. New actions,
 * keys or captions that break the table's agreement with itself should fail here.
 */
#include "sim_vocabulary/shortcuts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace sim_vocabulary::toolbox {
namespace {

using Kind = ShortcutKeyKind;
using Mods = ShortcutModifiers;

TEST(ShortcutsTest, KeysAndTheirModifierRules) {
  // One key press with the state around it; nullopt as the expected value means the press must
  // trigger nothing.
  struct Case {
    Kind kind;
    char character;
    bool ctrl;
    bool shift;
    std::optional<ShortcutAction> expected;
    // Comes last and has a default, so only the rows about a selection need to spell it out.
    bool selection_active = false;
  };
  const Case cases[] = {
      {Kind::Character, '1', false, false, ShortcutAction::ToolMetal},
      {Kind::Character, '5', false, false, ShortcutAction::ToolPort},
      // Letters and digits ignore modifiers unless their entry asks for Ctrl.
      {Kind::Character, '3', true, true, ShortcutAction::ToolSiliconP},
      {Kind::Character, 'b', false, true, ShortcutAction::ModePaint},
      // A key that names Ctrl wins over the same letter taking any modifiers.
      {Kind::Character, 'b', true, false, ShortcutAction::SaveBlock},
      {Kind::Character, 'b', true, true, ShortcutAction::Blocks},
      {Kind::Character, 'v', true, false, ShortcutAction::Paste},
      {Kind::Character, 'v', true, true, ShortcutAction::Paste},
      {Kind::Character, 'c', true, false, ShortcutAction::Copy},
      {Kind::Character, 'c', false, false, std::nullopt},
      {Kind::Character, 'x', true, false, ShortcutAction::Cut},
      // R turns a selection; without one it runs and stops, and so does Ctrl+R.
      {Kind::Character, 'r', false, false, ShortcutAction::TurnClockwise, true},
      {Kind::Character, 'r', false, true, ShortcutAction::TurnAnticlockwise, true},
      {Kind::Character, 'r', true, false, ShortcutAction::RunStop, true},
      {Kind::Character, 'r', false, true, ShortcutAction::RunStop},
      {Kind::Character, 'm', false, false, ShortcutAction::Mirror, true},
      {Kind::Character, 'm', false, true, std::nullopt, true},
      {Kind::Character, 'm', false, false, std::nullopt},
      {Kind::Character, 'v', false, true, ShortcutAction::ModeSelect},
      {Kind::Character, 'p', false, false, ShortcutAction::PauseToggle},
      {Kind::Character, 'r', false, false, ShortcutAction::RunStop},
      {Kind::Enter, 0, true, false, ShortcutAction::RunStop},
      {Kind::Character, 'z', true, false, ShortcutAction::Undo},
      {Kind::Character, 'z', true, true, ShortcutAction::Redo},
      {Kind::Character, 'z', false, false, std::nullopt},
      {Kind::Character, 'z', false, true, std::nullopt},
      {Kind::Character, 'y', true, true, ShortcutAction::Redo},
      {Kind::Character, 'y', false, false, std::nullopt},
      {Kind::Character, 'd', true, false, ShortcutAction::Duplicate},
      {Kind::Character, 'd', false, false, std::nullopt},
      {Kind::Delete, 0, false, false, ShortcutAction::Delete},
      {Kind::Backspace, 0, false, true, ShortcutAction::Delete},
      {Kind::Escape, 0, true, true, ShortcutAction::Cancel},
      {Kind::Character, '.', false, false, ShortcutAction::StepTick},
      {Kind::Character, '.', true, true, ShortcutAction::StepTick},
      {Kind::Character, ',', false, false, std::nullopt},
      // Keys are lower case: the handler folds the key's text before asking.
      {Kind::Character, 'B', false, false, std::nullopt},
      {Kind::Character, 'x', false, false, std::nullopt},
      {Kind::Character, '6', false, false, std::nullopt},
      {Kind::Character, 0, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcut_for_key(c.kind, c.character, c.ctrl, c.shift, c.selection_active), c.expected)
        << static_cast<int>(c.kind) << " '" << c.character << "' ctrl " << c.ctrl << " shift " << c.shift;
  }
}

// Together with needs_shift this gives the smallest set of held modifiers that meets a key's rule.
// Any and Plain yield neither, CtrlShift yields both.
bool needs_ctrl(const ShortcutKey& key) {
  return key.modifiers == Mods::Ctrl || key.modifiers == Mods::CtrlNoShift || key.modifiers == Mods::CtrlShift;
}
// Mods::Ctrl is left out because it accepts Shift without asking for it; counting it would spell
// Paste as "Ctrl+Shift+V" and miss its caption.
bool needs_shift(const ShortcutKey& key) {
  return key.modifiers == Mods::CtrlShift || key.modifiers == Mods::ShiftNoCtrl;
}

// How a tooltip would write the key.
std::string spelled(const ShortcutKey& key) {
  switch (key.kind) {
    case Kind::Character: {
      std::string text;
      // Ctrl goes before Shift because the captions are compared as whole strings, such as
      // "Ctrl+Shift+B".
      if (needs_ctrl(key)) text += "Ctrl+";
      if (needs_shift(key)) text += "Shift+";
      // The table stores letters in lower case and captions show them in upper case. The cast to
      // unsigned char is needed because toupper is undefined for negative values other than EOF.
      // Signs such as "[" come through unchanged.
      text += static_cast<char>(std::toupper(static_cast<unsigned char>(key.character)));
      return text;
    }
    case Kind::Enter: return "Enter";
    case Kind::Delete: return "Del";
    case Kind::Backspace: return "Backspace";
    case Kind::Escape: return "Esc";
    case Kind::Home: return "Home";
  }
  return "?";
}

// A caption must name one of its own entry's keys, and every key must lead back to its
// own entry, so no key is claimed by two actions.
TEST(ShortcutsTest, EachCaptionNamesAKeyOfItsOwnEntry) {
  // Ties the table's length to the last row's action, ZoomOut: index 28, so 29 rows. An action
  // added after it means changing this line too. It asserts rather than expects because the loop
  // below turns each index into an action.
  ASSERT_EQ(shortcuts().size(), static_cast<size_t>(ShortcutAction::ZoomOut) + 1);
  for (size_t i = 0; i < shortcuts().size(); ++i) {
    const Shortcut& entry = shortcuts()[i];
    const auto action = static_cast<ShortcutAction>(i);
    EXPECT_EQ(entry.action, action);
    // Compares addresses, so shortcut() must hand back the very row in the table and not an equal
    // one.
    EXPECT_EQ(&shortcut(action), &entry);
    EXPECT_EQ(shortcut_caption(action), entry.caption);
    // A row without keys would skip the inner loop, and one that also lacked a caption would then
    // pass unnoticed.
    ASSERT_FALSE(entry.used_keys().empty()) << i;

    // An empty caption counts as matched from the start, which is what lets Cancel through.
    bool caption_is_a_key = entry.caption.empty();
    for (const ShortcutKey& key : entry.used_keys()) {
      // One matching key is enough, and it may be either of them: ZoomIn's caption "+" matches its
      // second key, while RunStop's "R" matches its first and leaves Enter unnamed.
      caption_is_a_key = caption_is_a_key || spelled(key) == entry.caption;
      // Passing on_selection as the selection state lets the turning and mirroring rows be reached
      // in the lookup's first round. For RunStop it is false, so plain R leads back there and not
      // to TurnClockwise.
      EXPECT_EQ(shortcut_for_key(key.kind, key.character, needs_ctrl(key), needs_shift(key), entry.on_selection),
                action)
          << spelled(key);
    }
    EXPECT_TRUE(caption_is_a_key) << "caption " << entry.caption << " of entry " << i;
  }
  // Only Escape goes without a caption: no button shows it.
  EXPECT_EQ(shortcut_caption(ShortcutAction::Cancel), "");
}

TEST(ShortcutsTest, ToolAndModeActionsFollowTheirEnumerations) {
  // Each tool must survive the trip to its action and back, and that action must not also count as
  // a mode.
  for (const ToolKind tool : {ToolKind::Metal, ToolKind::SiliconN, ToolKind::SiliconP, ToolKind::Via, ToolKind::Port}) {
    EXPECT_EQ(shortcut_tool(tool_shortcut(tool)), tool);
    EXPECT_EQ(shortcut_mode(tool_shortcut(tool)), std::nullopt);
  }
  for (const EditorMode mode : {EditorMode::Paint, EditorMode::Erase, EditorMode::Select}) {
    // Asserted first because the next lines dereference the optional.
    ASSERT_TRUE(mode_shortcut(mode).has_value());
    EXPECT_EQ(shortcut_mode(*mode_shortcut(mode)), mode);
    EXPECT_EQ(shortcut_tool(*mode_shortcut(mode)), std::nullopt);
  }
  // Interact is the one mode tested here that has no key of its own.
  EXPECT_EQ(mode_shortcut(EditorMode::Interact), std::nullopt);
  // The round trips above would still pass if two tools or modes were swapped in both directions,
  // so these fixed pairs pin down the actual mapping.
  EXPECT_EQ(tool_shortcut(ToolKind::Via), ShortcutAction::ToolVia);
  EXPECT_EQ(mode_shortcut(EditorMode::Erase), ShortcutAction::ModeErase);
  // Actions from outside both groups must convert to neither a tool nor a mode.
  for (const ShortcutAction other : {ShortcutAction::PauseToggle, ShortcutAction::Redo, ShortcutAction::Cancel}) {
    EXPECT_EQ(shortcut_tool(other), std::nullopt);
    EXPECT_EQ(shortcut_mode(other), std::nullopt);
  }
}

}  // namespace
}  // namespace sim_vocabulary::toolbox
