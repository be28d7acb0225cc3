/*
 * Lays out and runs the panel that either lists blocks to pick from or asks for the name of a new
 * one. The layout is worked out afresh from the panel state, the window size and the density, and
 * clicks are tested against it, so a drawing made from the same values matches the hit areas. The
 * handlers store no blocks themselves: they leave a save request or a picked index in InputState.
 * While the panel is open it takes every key and click handed to it.
 */
#include "sim_shell/input/shelf_panel.h"

#include <algorithm>
#include <cmath>

#include "sim_render/toolbox/layout.h"
#include "sim_shell/input/input_state.h"

namespace sim_shell::input {

namespace {

// Sizes in logical pixels, times the density.
constexpr float kPanelWidth = 480.0f;
constexpr float kRowHeight = 34.0f;
// The name field's buttons are a fingertip tall at least.
constexpr float kButtonHeight = 44.0f;
constexpr float kButtonWidth = 120.0f;
constexpr float kPadding = 12.0f;
constexpr float kFontSize = 18.0f;
constexpr float kTopMargin = 80.0f;

// Bytes of multi-byte UTF-8 characters fall outside this range whether char is signed or not, so
// typed text is plain ASCII and Backspace can drop one byte per character.
bool printable(char c) { return c >= ' ' && c <= '~'; }

void append_typed(BlockNameField& field, std::string_view typed) {
  // The first input replaces a suggested name as a whole instead of extending it.
  if (field.suggested) field.text.clear();
  field.suggested = false;
  for (const char c : typed) {
    if (printable(c) && field.text.size() < kMaxTypedBlockName) field.text += c;
  }
  // The question was about the old name, so a changed name must not inherit its answer.
  field.confirm_replace = false;
}

void confirm_name(InputState& input, const BlockNameField& field) {
  // An empty name does nothing and leaves the panel open. The flag goes along, so confirming again
  // after the question reads as consent to replace.
  if (!field.text.empty()) input.block_save = BlockSaveRequest{field.text, field.confirm_replace};
}

// Escape and Cancel: first take back the replacement question, then close.
void cancel_name(ShelfPanel& shelf) {
  if (shelf.name_field && shelf.name_field->confirm_replace) {
    shelf.name_field->confirm_replace = false;
  } else {
    shelf = ShelfPanel{};
  }
}

}  // namespace

ShelfPanelLayout shelf_panel_layout(const ShelfPanel& panel, float width, float height, float density) {
  ShelfPanelLayout layout;
  const float d = sim_render::toolbox::layout::display_density(density);
  const float row = kRowHeight * d;
  const float pad = kPadding * d;
  // A narrow window keeps one padding free on each side: with d = 1, a width of 400 gives 376
  // instead of 480.
  const float panel_width = std::min(kPanelWidth * d, width - 2.0f * pad);
  const float x0 = std::round((width - panel_width) * 0.5f);
  const float y0 = std::round(kTopMargin * d);
  const float x1 = x0 + panel_width;
  layout.font_size = kFontSize * d;
  layout.title = {x0 + pad, y0 + pad, x1 - pad, y0 + pad + row};
  // A list longer than the window shows the rows that fit above the toolbox and the
  // band its tooltips take.
  const float floor_y = sim_render::toolbox::layout::tooltip_band_top_with_density(width, height, density);
  // The name field has two rows, the text and its message line. An empty list still gets one, so
  // that rows.back() below has an element.
  size_t rows = panel.picker ? std::max<size_t>(panel.picker->size(), 1) : 2;
  // With d = 1, a floor_y of 500 leaves 500 - 80 - 24 - 34 = 362, room for 10 rows of 34. The
  // minimum of 1 below also keeps a negative count from being cast to size_t.
  const float room = floor_y - y0 - 2.0f * pad - row;
  rows = std::min(rows, static_cast<size_t>(std::max(1.0f, std::floor(room / row))));
  for (size_t i = 0; i < rows; ++i) {
    const float top = layout.title.y1 + static_cast<float>(i) * row;
    layout.rows.push_back({x0 + pad, top, x1 - pad, top + row});
  }
  float bottom = layout.rows.back().y1;
  if (panel.name_field) {
    // Cancel and OK at the right, under the message line.
    const float button_width = std::min(kButtonWidth * d, (panel_width - 3.0f * pad) * 0.5f);
    const float top = bottom + pad;
    // Placed from the right edge inwards: OK first, then Cancel one padding to its left.
    const float ok_x0 = x1 - pad - button_width;
    const float cancel_x0 = ok_x0 - pad - button_width;
    std::array<sim_core::Rect, kNameFieldButtonCount> buttons;
    buttons[static_cast<size_t>(NameFieldButton::Cancel)] = {cancel_x0, top, cancel_x0 + button_width,
                                                             top + kButtonHeight * d};
    buttons[static_cast<size_t>(NameFieldButton::Ok)] = {ok_x0, top, ok_x0 + button_width, top + kButtonHeight * d};
    layout.buttons = buttons;
    bottom = top + kButtonHeight * d;
  }
  layout.panel = {x0, y0, x1, bottom + pad};
  return layout;
}

std::string shelf_panel_title(const ShelfPanel& panel) {
  if (panel.name_field) {
    return panel.name_field->confirm_replace ? "That block exists: replace it?" : "Save as block: name it, then OK";
  }
  if (panel.picker && panel.picker->empty()) return "No blocks yet: Save as block adds one";
  return "Blocks: pick one to place it";
}

std::vector<PickerRow> picker_rows(const ShelfPanel& panel, const ShelfPanelLayout& layout) {
  std::vector<PickerRow> rows;
  if (!panel.picker) return rows;
  const size_t count = panel.picker->size();
  const size_t room = layout.rows.size();
  if (count <= room) {
    for (size_t i = 0; i < count; ++i) rows.push_back({i});
    return rows;
  }
  // One row turns the page; a panel of one row shows only that.
  const size_t shown = room > 1 ? room - 1 : 0;
  // A start that lies beyond the list falls back to the first page.
  const size_t first = panel.picker_first < count ? panel.picker_first : 0;
  for (size_t i = first; i < count && rows.size() < shown; ++i) rows.push_back({i});
  // Fills a short last page with blank rows, so the page-turning row stays at the bottom. Seven
  // blocks in four rows give the pages 0-2, 3-5 and 6, the last with two blank rows.
  rows.resize(shown);
  rows.push_back({std::nullopt, true});
  return rows;
}

std::string picker_more_caption(const ShelfPanel& panel, const ShelfPanelLayout& layout) {
  const std::vector<PickerRow> rows = picker_rows(panel, layout);
  const size_t count = panel.picker ? panel.picker->size() : 0;
  size_t shown = 0;
  size_t last = 0;
  for (const PickerRow& row : rows) {
    if (!row.block) continue;
    last = *row.block + 1;
    ++shown;
  }
  // Counted from 1: when blocks 3 to 5 of 7 are shown, last is 6 and shown is 3, which reads 4-6
  // of 7.
  return "More blocks... (" + std::to_string(last - shown + 1) + "-" + std::to_string(last) + " of " +
         std::to_string(count) + ")";
}

std::string name_field_button_caption(const BlockNameField& field, NameFieldButton button) {
  if (button == NameFieldButton::Cancel) return "Cancel";
  return field.confirm_replace ? "Replace" : "OK";
}

void open_block_name_field(InputState& input) {
  if (input.selection.selected.empty() && !input.selection.floating) return;
  // The panel holds either the picker or the name field, so opening one closes the other.
  input.shelf.picker.reset();
  input.shelf.name_field = BlockNameField{};
  input.block_name_wanted = true;
}

void handle_shelf_panel_text(InputState& input, const std::string& text) {
  // Entered text counts only while typing is set; otherwise handle_shelf_panel_key takes the
  // characters from the key presses, so none is added twice.
  if (!input.shelf.name_field || !input.shelf.name_field->typing) return;
  append_typed(*input.shelf.name_field, text);
}

bool handle_shelf_panel_key(InputState& input, const window_events::KeyboardInput& key) {
  ShelfPanel& shelf = input.shelf;
  if (!shelf.open()) return false;
  // Releases change nothing but are still reported as taken.
  if (!key.pressed) return true;
  if (key.key.named == NamedKey::Escape) {
    cancel_name(shelf);
    return true;
  }
  if (!shelf.name_field) return true;
  BlockNameField& field = *shelf.name_field;
  switch (key.key.named) {
    case NamedKey::Enter: confirm_name(input, field); return true;
    case NamedKey::Backspace:
      if (field.suggested) {
        field.text.clear();
      } else if (!field.text.empty()) {
        field.text.pop_back();
      }
      field.suggested = false;
      field.confirm_replace = false;
      return true;
    case NamedKey::Space:
    case NamedKey::Character:
      // While typing, the same characters also arrive as entered text.
      if (field.typing) return true;
      append_typed(field, key.key.named == NamedKey::Space ? std::string_view(" ") : key.key.character);
      return true;
    default: return true;
  }
}

bool handle_shelf_panel_click(InputState& input, Vec2 point, float width, float height) {
  ShelfPanel& shelf = input.shelf;
  if (!shelf.open()) return false;
  const ShelfPanelLayout layout = shelf_panel_layout(shelf, width, height, input.density);
  if (!layout.panel.contains(point.x, point.y)) {
    // A click outside closes the panel and is used up by that.
    shelf = ShelfPanel{};
    return true;
  }
  if (shelf.name_field) {
    BlockNameField& field = *shelf.name_field;
    if (layout.rows[0].contains(point.x, point.y)) {
      // From here on characters come as entered text, and the key handler ignores character keys.
      field.typing = true;
    } else if (layout.buttons &&
               (*layout.buttons)[static_cast<size_t>(NameFieldButton::Ok)].contains(point.x, point.y)) {
      confirm_name(input, field);
    } else if (layout.buttons &&
               (*layout.buttons)[static_cast<size_t>(NameFieldButton::Cancel)].contains(point.x, point.y)) {
      cancel_name(shelf);
    }
    return true;
  }
  if (!shelf.picker) return true;
  const std::vector<PickerRow> rows = picker_rows(shelf, layout);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Both lists share the index; picker_rows returns no more rows than the layout has, so it
    // stays in range.
    if (!layout.rows[i].contains(point.x, point.y)) continue;
    if (rows[i].block) {
      input.picked_block = *rows[i].block;
      shelf.picker.reset();
      shelf.picker_first = 0;
    } else if (rows[i].turns_page) {
      size_t next = 0;
      for (const PickerRow& row : rows) {
        if (row.block) next = *row.block + 1;
      }
      // The next page starts after the last block shown, 6 after blocks 3 to 5 of 7, and the last
      // page leads back to 0.
      shelf.picker_first = next < shelf.picker->size() ? next : 0;
    }
    return true;
  }
  return true;
}

}  // namespace sim_shell::input
