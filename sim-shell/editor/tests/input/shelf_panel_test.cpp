#include "sim_shell/input/shelf_panel.h"

#include <gtest/gtest.h>

#include "input_fixture.h"

namespace sim_shell::input {
namespace {

namespace mods = input::modifiers;
using namespace testing_support;

class ShelfPanelTest : public InputFixture {
 protected:
  void select_a_cell() {
    edit_board({sim_core::board::edits::PaintMetalTrace{{{{0, 0}, 0}}}});
    input_.toolbox.mode = EditorMode::Select;
    input_.selection.selected = {{0, 0}};
    input_.selection.revision = sim_.board.revision();
  }
  void type(const std::string& text) {
    for (const char c : text) {
      tap_key(c == ' ' ? named(NamedKey::Space) : character(std::string(1, c)));
    }
  }
  void ctrl_b() {
    set_modifiers(mods::kControl);
    tap_key(character("b"));
    set_modifiers(0);
  }
};

TEST_F(ShelfPanelTest, CtrlBAsksForANameThatTheKeysType) {
  ctrl_b();
  EXPECT_FALSE(input_.shelf.open()) << "nothing selected, nothing to save";
  select_a_cell();
  ctrl_b();
  ASSERT_TRUE(input_.shelf.name_field.has_value());
  // Letters, Space, and keys that elsewhere change the tool or run the simulation.
  type("my rv1");
  tap_key(named(NamedKey::Backspace));
  type("2");
  EXPECT_EQ(input_.shelf.name_field->text, "my rv2");
  EXPECT_EQ(input_.toolbox.mode, EditorMode::Select);
  EXPECT_TRUE(input_.commands.empty());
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
  EXPECT_EQ(input_.selection.selected.size(), 1u);
}

TEST_F(ShelfPanelTest, NameIsBoundedAndAnEmptyNameSavesNothing) {
  select_a_cell();
  ctrl_b();
  tap_key(named(NamedKey::Enter));
  EXPECT_FALSE(input_.block_save.has_value());
  type(std::string(kMaxTypedBlockName + 10, 'a'));
  EXPECT_EQ(input_.shelf.name_field->text.size(), kMaxTypedBlockName);
}

TEST_F(ShelfPanelTest, PickerRowsPickAndAClickOutsideCloses) {
  input_.shelf.picker = std::vector<BlockPickerEntry>{{"mine", false}, {"nand", true}};
  const ShelfPanelLayout layout = shelf_panel_layout(input_.shelf, kWidth, kHeight, 1.0f);
  ASSERT_EQ(layout.rows.size(), 2u);
  click_at(centre_of(layout.rows[1]));
  EXPECT_EQ(input_.picked_block, 1u);
  EXPECT_FALSE(input_.shelf.open());
  EXPECT_TRUE(input_.commands.empty());

  input_.picked_block.reset();
  input_.shelf.picker = std::vector<BlockPickerEntry>{{"mine", false}};
  click_at({layout.panel.x1 + 50.0f, layout.panel.y1 + 50.0f});
  EXPECT_FALSE(input_.shelf.open());
  EXPECT_FALSE(input_.picked_block.has_value());
  EXPECT_TRUE(input_.commands.empty()) << "the closing click paints or selects nothing";
}

}  // namespace
}  // namespace sim_shell::input
