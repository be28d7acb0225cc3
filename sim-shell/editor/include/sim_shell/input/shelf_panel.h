#pragma once

#include <cstddef>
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
  // The name is taken: Enter again replaces the block, Escape keeps it.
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
  bool open() const { return name_field.has_value() || picker.has_value(); }
};

// A name the user confirmed: the shell saves the selection under it.
struct BlockSaveRequest {
  std::string name;
  bool replace = false;
};

struct ShelfPanelLayout {
  sim_core::Rect panel;
  sim_core::Rect title;
  // The name field's text box, or one row per block.
  std::vector<sim_core::Rect> rows;
  float font_size = 0.0f;
};

ShelfPanelLayout shelf_panel_layout(const ShelfPanel& panel, float width, float height, float density);

// The panel's title line: what the field asks or the picker offers.
std::string shelf_panel_title(const ShelfPanel& panel);

struct InputState;

// Opens the name field (Ctrl+B) when something is selected.
void open_block_name_field(InputState& input);
// Keys while the panel is open: text into the name field, Backspace, Enter, Escape.
// True when the panel took the key (every key while it is open).
bool handle_shelf_panel_key(InputState& input, const window_events::KeyboardInput& key);
// A click or tap while the panel is open: a block row picks it, anything outside the
// panel closes it. True when the panel took the click.
bool handle_shelf_panel_click(InputState& input, Vec2 point, float width, float height);

}  // namespace sim_shell::input
