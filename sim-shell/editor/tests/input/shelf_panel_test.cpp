/*
 * Drives the panel that names and picks blocks through key presses, touches and clicks, and checks
 * the state they leave behind. A save or a pick ends up as a request in the input state,
 * block_save or picked_block, and the tests play the shell's part by hand: they supply the
 * suggested name, clear a request once it is checked and set confirm_replace when a name counts as
 * taken. Several tests also check that input meant for the panel queues no board command and
 * leaves the selection alone.
 */
#include "sim_shell/input/shelf_panel.h"

#include <gtest/gtest.h>

#include "input_fixture.h"
#include "sim_shell/input/floating.h"
#include "sim_shell/input/touch.h"

namespace sim_shell::input {
namespace {

namespace mods = input::modifiers;
using namespace testing_support;

// The helpers that find tap points lay the panel out afresh on each call, from its current state,
// so they follow the panel as it changes. They need the name field to be open.
class ShelfPanelTest : public InputFixture {
 protected:
  // The revision is read after the edit, so it is that of the board which already holds the
  // painted cell. Reading it earlier would pair the selection with the board as it was before.
  void select_a_cell() {
    edit_board({sim_core::board::edits::PaintMetalTrace{{{{0, 0}, 0}}}});
    input_.toolbox.mode = EditorMode::Select;
    input_.selection.selected = {{0, 0}};
    input_.selection.revision = sim_.board.revision();
  }
  // A space goes out as the named Space key, not as the character " ", so it takes the key path of
  // its own that the field has to handle. Each char becomes one key press, which suits plain ASCII
  // text only.
  void type(const std::string& text) {
    for (const char c : text) {
      tap_key(c == ' ' ? named(NamedKey::Space) : character(std::string(1, c)));
    }
  }
  // The modifiers are cleared again at the end, otherwise the letters typed afterwards would
  // arrive with Control still held.
  void ctrl_b() {
    set_modifiers(mods::kControl);
    tap_key(character("b"));
    set_modifiers(0);
  }
  // What the shell does when the field opens: it suggests a free name.
  void suggest(const std::string& name) {
    // Taking the flag with exchange checks that a name was asked for and uses the request up in
    // one step. A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_TRUE(std::exchange(input_.block_name_wanted, false));
    input_.shelf.name_field->text = name;
    input_.shelf.name_field->suggested = true;
  }
  // Both events carry the same finger id, position and time, so they form one tap with no movement
  // and no holding.
  void finger_tap(Vec2 p) {
    input_.input_source = InputSource::Touch;
    handle_touch_window_event(input_, we::Touch{5, TouchPhase::Started, p.x, p.y}, context(), kT0);
    handle_touch_window_event(input_, we::Touch{5, TouchPhase::Ended, p.x, p.y}, context(), kT0);
  }
  // The enum value doubles as the index into the layout's buttons. The buttons are dereferenced
  // unchecked, so call this only while the name field is shown.
  Vec2 button(NameFieldButton which) const {
    const ShelfPanelLayout layout = shelf_panel_layout(input_.shelf, kWidth, kHeight, 1.0f);
    return centre_of((*layout.buttons)[static_cast<size_t>(which)]);
  }
  // With the name field open, the first row of the layout is the text field itself.
  Vec2 field() const { return centre_of(shelf_panel_layout(input_.shelf, kWidth, kHeight, 1.0f).rows.front()); }
};

TEST_F(ShelfPanelTest, CtrlBAsksForANameThatTheKeysType) {
  ctrl_b();
  EXPECT_FALSE(input_.shelf.open()) << "nothing selected, nothing to save";
  select_a_cell();
  ctrl_b();
  ASSERT_TRUE(input_.shelf.name_field.has_value());
  // Letters, Space, and keys that elsewhere change the tool or run the simulation.
  type("my rv1");
  // Backspace takes one character off typed text: "my rv1" becomes "my rv", and the 2 that follows
  // makes it "my rv2".
  tap_key(named(NamedKey::Backspace));
  type("2");
  EXPECT_EQ(input_.shelf.name_field->text, "my rv2");
  EXPECT_EQ(input_.toolbox.mode, EditorMode::Select);
  EXPECT_TRUE(input_.commands.empty());
  // Enter only files the request. The field stays open, which is why the test can go on to set
  // confirm_replace on it.
  tap_key(named(NamedKey::Enter));
  ASSERT_TRUE(input_.block_save.has_value());
  EXPECT_EQ(input_.block_save->name, "my rv2");
  EXPECT_FALSE(input_.block_save->replace);
  // The name is taken: the shell asks, Enter confirms the replacement.
  input_.block_save.reset();
  input_.shelf.name_field->confirm_replace = true;
  tap_key(named(NamedKey::Enter));
  ASSERT_TRUE(input_.block_save.has_value());
  EXPECT_TRUE(input_.block_save->replace);
  // Escape first takes back the question, then closes the field.
  tap_key(named(NamedKey::Escape));
  EXPECT_TRUE(input_.shelf.name_field.has_value());
  EXPECT_FALSE(input_.shelf.name_field->confirm_replace);
  tap_key(named(NamedKey::Escape));
  EXPECT_FALSE(input_.shelf.open());
  // Two Escapes were spent on the panel, and neither of them reached the selection.
  EXPECT_EQ(input_.selection.selected.size(), 1u);
}

// No name is suggested here, so the field starts out empty and Enter has nothing to save. The
// field is still open afterwards and takes the typing, where the last ten characters are dropped.
TEST_F(ShelfPanelTest, NameIsBoundedAndAnEmptyNameSavesNothing) {
  select_a_cell();
  ctrl_b();
  tap_key(named(NamedKey::Enter));
  EXPECT_FALSE(input_.block_save.has_value());
  type(std::string(kMaxTypedBlockName + 10, 'a'));
  EXPECT_EQ(input_.shelf.name_field->text.size(), kMaxTypedBlockName);
}

// The suggested flag marks text the user has not touched yet. The first editing key acts on the
// text as a whole and clears the flag, so the second key of a case already edits normally: x
// replaces "block 3" and y is appended, giving "xy".
TEST_F(ShelfPanelTest, TheSuggestedNameIsReplacedByWhatIsTyped) {
  struct Case {
    const char* what;
    std::vector<input::LogicalKey> keys;
    std::string text;
  };
  const Case cases[] = {
      {"a character replaces it", {character("x"), character("y")}, "xy"},
      {"Backspace clears it whole", {named(NamedKey::Backspace), character("z")}, "z"},
      {"Space replaces it too", {named(NamedKey::Space)}, " "},
      {"Enter keeps it", {}, "block 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from fresh input state, so no open field or pending request carries over
    // from the case before.
    input_ = InputState{};
    select_a_cell();
    ctrl_b();
    suggest("block 3");
    for (const input::LogicalKey& k : c.keys) tap_key(k);
    EXPECT_EQ(input_.shelf.name_field->text, c.text);
    // Only the case without keys leaves the suggestion untouched, so an empty key list is also the
    // expected value of the flag.
    EXPECT_EQ(input_.shelf.name_field->suggested, c.keys.empty());
    if (c.keys.empty()) {
      tap_key(named(NamedKey::Enter));
      ASSERT_TRUE(input_.block_save.has_value());
      EXPECT_EQ(input_.block_save->name, "block 3");
    }
  }
}

TEST_F(ShelfPanelTest, AFingerAloneSavesABlockAndIsAskedBeforeReplacing) {
  select_a_cell();
  // The action's enum value is its index in the selection bar, so the tap lands on the save button
  // wherever the bar is placed.
  finger_tap(centre_of(geometry().selection_actions.items[static_cast<size_t>(toolbox::SelectionButton::SaveBlock)]));
  ASSERT_TRUE(input_.shelf.name_field.has_value());
  suggest("block 1");
  EXPECT_EQ(name_field_button_caption(*input_.shelf.name_field, NameFieldButton::Ok), "OK");

  // OK saves the suggestion; the shell finds the name taken and asks.
  finger_tap(button(NameFieldButton::Ok));
  ASSERT_TRUE(input_.block_save.has_value());
  EXPECT_EQ(input_.block_save->name, "block 1");
  EXPECT_FALSE(input_.block_save->replace);
  input_.block_save.reset();
  input_.shelf.name_field->confirm_replace = true;
  EXPECT_EQ(name_field_button_caption(*input_.shelf.name_field, NameFieldButton::Ok), "Replace");
  // Cancel takes back the question and keeps the field; OK again replaces.
  finger_tap(button(NameFieldButton::Cancel));
  ASSERT_TRUE(input_.shelf.name_field.has_value());
  EXPECT_FALSE(input_.shelf.name_field->confirm_replace);
  EXPECT_FALSE(input_.block_save.has_value());
  input_.shelf.name_field->confirm_replace = true;
  finger_tap(button(NameFieldButton::Ok));
  ASSERT_TRUE(input_.block_save.has_value());
  EXPECT_TRUE(input_.block_save->replace);

  // A second Cancel closes the field; nothing reached the board.
  input_.block_save.reset();
  // With the question taken back by hand, Cancel has only the field left to close. Were it still
  // set, this tap would merely withdraw the question, as above.
  input_.shelf.name_field->confirm_replace = false;
  finger_tap(button(NameFieldButton::Cancel));
  EXPECT_FALSE(input_.shelf.open());
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_EQ(input_.selection.selected.size(), 1u);
}

TEST_F(ShelfPanelTest, CellsBeingPlacedAreSavedAsTheyFloat) {
  const std::string text = R"({"version": 1, "cells": [{"x": 0, "y": 0, "metal": {"connections": []}}]})";
  // An empty result means that the text was accepted; otherwise the optional holds a value. The
  // selection is empty afterwards, so the floating cells alone must be enough for the save button
  // to work.
  ASSERT_EQ(float_block_text(input_, text, Cell{4, 4}, &sim_.board), std::nullopt);
  ASSERT_TRUE(input_.selection.selected.empty());
  finger_tap(centre_of(geometry().selection_actions.items[static_cast<size_t>(toolbox::SelectionButton::SaveBlock)]));
  ASSERT_TRUE(input_.shelf.name_field.has_value());
  EXPECT_TRUE(input_.selection.floating.has_value()) << "the tap on the bar places nothing";
  const std::optional<std::string> saved = selection_block_text(input_, &sim_.board);
  ASSERT_TRUE(saved.has_value());
  // Both texts are parsed and their cells compared, so spacing or key order in the saved JSON does
  // not matter. The cell keeps the coordinates of the source text, although it was floated with
  // Cell{4, 4}.
  EXPECT_EQ(read_block_text(*saved)->cells(), read_block_text(text)->cells());
}

TEST_F(ShelfPanelTest, ATapOnTheFieldTakesTheTextInputsTextInsteadOfKeys) {
  select_a_cell();
  ctrl_b();
  suggest("block 1");
  handle_shelf_panel_text(input_, "ignored");
  EXPECT_EQ(input_.shelf.name_field->text, "block 1") << "no text input before the field is tapped";

  // The tap sets typing, and from then on characters come from text events instead of key presses.
  // That switch keeps a keyboard which sends both from entering each letter twice.
  finger_tap(field());
  ASSERT_TRUE(input_.shelf.name_field.has_value());
  EXPECT_TRUE(input_.shelf.name_field->typing);
  EXPECT_EQ(input_.shelf.name_field->text, "block 1") << "the tap alone keeps the suggestion";
  // The on-screen keyboard's text replaces the suggestion; key presses of the same
  // characters are not counted twice, while Backspace and Enter still act.
  handle_shelf_panel_text(input_, "Adder");
  tap_key(character("r"));
  tap_key(named(NamedKey::Space));
  // The last two bytes are one accented letter in UTF-8, and both go, as does the control byte.
  // Only " 4" is left to append to "Adder".
  handle_shelf_panel_text(input_, " 4\x01\xc3\xa9");
  EXPECT_EQ(input_.shelf.name_field->text, "Adder 4") << "control and non-ASCII bytes are dropped";
  tap_key(named(NamedKey::Backspace));
  EXPECT_EQ(input_.shelf.name_field->text, "Adder ");
  // Six characters are already in the field, so a full-length text overshoots the limit and its
  // tail is cut off.
  handle_shelf_panel_text(input_, std::string(kMaxTypedBlockName, 'x'));
  EXPECT_EQ(input_.shelf.name_field->text.size(), kMaxTypedBlockName);
  tap_key(named(NamedKey::Enter));
  ASSERT_TRUE(input_.block_save.has_value());
}

TEST_F(ShelfPanelTest, ALongListShowsAPageAtATimeAndItsLastRowTurnsThePage) {
  std::vector<BlockPickerEntry> entries;
  for (int i = 0; i < 40; ++i) entries.push_back({"block_" + std::to_string(i), false});
  input_.shelf.picker = entries;
  const ShelfPanelLayout layout = shelf_panel_layout(input_.shelf, kWidth, kHeight, 1.0f);
  // The last row turns the page, so a page holds one block fewer than there are rows.
  const size_t page = layout.rows.size() - 1;
  // At least two blocks per page are needed, because the end of the test clicks rows[1] and
  // expects a block there, not the row that turns the page.
  ASSERT_GT(page, 1u);
  ASSERT_LT(page, entries.size());
  // The rows are worked out again on each call, so they show the current page, while the layout
  // taken at the start keeps serving for every click.
  const auto rows = [&] { return picker_rows(input_.shelf, layout); };
  ASSERT_EQ(rows().size(), layout.rows.size());
  EXPECT_EQ(rows().front().block, 0u);
  EXPECT_TRUE(rows().back().turns_page);
  EXPECT_EQ(picker_more_caption(input_.shelf, layout), "More blocks... (1-" + std::to_string(page) + " of 40)");

  // Pages follow one another; the one after the last is the first again.
  size_t first = 0;
  size_t turns = 0;
  do {
    click_at(centre_of(layout.rows.back()));
    ASSERT_TRUE(input_.shelf.picker.has_value()) << "turning the page keeps the picker open";
    first = first + page < entries.size() ? first + page : 0;
    EXPECT_EQ(rows().front().block, first);
    EXPECT_TRUE(rows().back().turns_page) << "the page turns from the same row on every page";
    ++turns;
  } while (first != 0 && turns < entries.size());
  // This is the page count rounded up. If a page held 12 blocks, the pages would start at 0, 12,
  // 24 and 36, and the fourth turn would lead back to 0: (40 + 11) / 12 = 4.
  EXPECT_EQ(turns, (entries.size() + page - 1) / page);

  // A row of the second page picks its own block.
  click_at(centre_of(layout.rows.back()));
  click_at(centre_of(layout.rows[1]));
  // The pick is an index into the whole list, not a row number: row 1 of the second page is block
  // page + 1.
  EXPECT_EQ(input_.picked_block, page + 1);
  EXPECT_FALSE(input_.shelf.open());
}

TEST_F(ShelfPanelTest, PickerRowsPickAndAClickOutsideCloses) {
  input_.shelf.picker = std::vector<BlockPickerEntry>{{"mine", false}, {"nand", true}};
  const ShelfPanelLayout layout = shelf_panel_layout(input_.shelf, kWidth, kHeight, 1.0f);
  // A list that fits gets one row per block and no row for turning pages.
  ASSERT_EQ(layout.rows.size(), 2u);
  click_at(centre_of(layout.rows[1]));
  EXPECT_EQ(input_.picked_block, 1u);
  EXPECT_FALSE(input_.shelf.open());
  EXPECT_TRUE(input_.commands.empty());

  // The earlier pick is cleared, so the check below can only see what the outside click does.
  input_.picked_block.reset();
  input_.shelf.picker = std::vector<BlockPickerEntry>{{"mine", false}};
  // The point lies 50 units beyond the panel's x1, y1 corner, so it hits no row.
  click_at({layout.panel.x1 + 50.0f, layout.panel.y1 + 50.0f});
  EXPECT_FALSE(input_.shelf.open());
  EXPECT_FALSE(input_.picked_block.has_value());
  EXPECT_TRUE(input_.commands.empty()) << "the closing click paints or selects nothing";
}

}  // namespace
}  // namespace sim_shell::input
