#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim_core/rect.h"
#include "sim_shell/input/context.h"
#include "sim_shell/input/window_events.h"

// The heads-up panel of the block shelf: the name field of Save as block, or the list of
// saved blocks to pick one from. The editor keeps what is typed and picked; the shell
// reads and writes the block files and draws the panel from the layout here, which the
// clicks are tested against too.
namespace sim_shell::input {

// What a typed name may hold before the shelf sanitises it.
inline constexpr size_t kMaxTypedBlockName = 40;

struct BlockNameField {
  std::string text;
  // The text is the suggested name, shown selected: what is typed first replaces it.
  bool suggested = false;
  // A tap or click on the field started the platform's text input (an on-screen keyboard
  // where there is one): characters then come as entered text, not as key presses.
  bool typing = false;
  // The name is taken: Enter or OK again replaces the block, Escape or Cancel keeps it.
  bool confirm_replace = false;
  // Why the last save failed, shown under the field.
  std::string error;
};

struct BlockPickerEntry {
  std::string name;
  bool read_only = false;
};

struct ShelfPanel {
  std::optional<BlockNameField> name_field;
  // Present while the picker is open; filled by the shell.
  std::optional<std::vector<BlockPickerEntry>> picker;
  // The first block the picker shows: a list longer than the window shows a page at a
  // time, its last row turning the page.
  size_t picker_first = 0;
  bool open() const { return name_field.has_value() || picker.has_value(); }
};

// A name the user confirmed: the shell saves the selection under it.
struct BlockSaveRequest {
  std::string name;
  bool replace = false;
};

// The name field's buttons, in the order they stand from the left.
enum class NameFieldButton : uint8_t { Cancel = 0, Ok = 1 };
inline constexpr size_t kNameFieldButtonCount = 2;

struct ShelfPanelLayout {
  sim_core::Rect panel;
  sim_core::Rect title;
  // The name field's text box and the line under it, or one row per block.
  std::vector<sim_core::Rect> rows;
  // The name field's buttons (NameFieldButton order), big enough for a finger; absent
  // for the picker.
  std::optional<std::array<sim_core::Rect, kNameFieldButtonCount>> buttons;
  float font_size = 0.0f;
};

ShelfPanelLayout shelf_panel_layout(const ShelfPanel& panel, float width, float height, float density);

// The panel's title line: what the field asks or the picker offers.
std::string shelf_panel_title(const ShelfPanel& panel);
// What a picker row shows: a block (its index in the list), the row that turns to the
// next page (the first page again after the last; always the panel's last row), or
// nothing (the rest of a short last page).
struct PickerRow {
  std::optional<size_t> block;
  bool turns_page = false;
};
std::vector<PickerRow> picker_rows(const ShelfPanel& panel, const ShelfPanelLayout& layout);
// The caption of the row that turns the page.
std::string picker_more_caption(const ShelfPanel& panel, const ShelfPanelLayout& layout);

// A name field button's caption: OK reads "Replace" while the replacement is asked.
std::string name_field_button_caption(const BlockNameField& field, NameFieldButton button);

struct InputState;

// Opens the name field (Ctrl+B, Save as block) when something is selected or floating; the shell
// then fills in a free name as the suggestion (`InputState::block_name_wanted`).
void open_block_name_field(InputState& input);
// Text the platform's text input entered; the name field takes it while it is typing.
void handle_shelf_panel_text(InputState& input, const std::string& text);
// Keys while the panel is open: text into the name field, Backspace, Enter, Escape.
// True when the panel took the key (every key while it is open).
bool handle_shelf_panel_key(InputState& input, const window_events::KeyboardInput& key);
// A click or tap while the panel is open: a block row picks it, the name field starts
// typing, OK and Cancel act as Enter and Escape, anything outside the panel closes it.
// True when the panel took the click.
bool handle_shelf_panel_click(InputState& input, Vec2 point, float width, float height);

}  // namespace sim_shell::input
