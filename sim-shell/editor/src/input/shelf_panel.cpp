#include "sim_shell/input/shelf_panel.h"

#include <algorithm>
#include <cmath>

#include "sim_render/toolbox/layout.h"
#include "sim_shell/input/input_state.h"

namespace sim_shell::input {

namespace {

// Sizes in logical pixels, times the density.
constexpr float kPanelWidth = 420.0f;
constexpr float kRowHeight = 34.0f;
constexpr float kPadding = 12.0f;
constexpr float kFontSize = 18.0f;
constexpr float kTopMargin = 80.0f;

bool printable(char c) { return c >= ' ' && c <= '~'; }

}  // namespace

ShelfPanelLayout shelf_panel_layout(const ShelfPanel& panel, float width, float height, float density) {
  ShelfPanelLayout layout;
  const float d = sim_render::toolbox::layout::display_density(density);
  const float row = kRowHeight * d;
  const float pad = kPadding * d;
  const float panel_width = std::min(kPanelWidth * d, width - 2.0f * pad);
  const float x0 = std::round((width - panel_width) * 0.5f);
  const float y0 = std::round(kTopMargin * d);
  layout.font_size = kFontSize * d;
  layout.title = {x0 + pad, y0 + pad, x0 + panel_width - pad, y0 + pad + row};
  // A list longer than the window shows the rows that fit.
  size_t rows = panel.picker ? std::max<size_t>(panel.picker->size(), 1) : 2;
  const float room = height - y0 - 2.0f * pad - row - kTopMargin * d;
  rows = std::min(rows, static_cast<size_t>(std::max(1.0f, std::floor(room / row))));
  for (size_t i = 0; i < rows; ++i) {
    const float top = layout.title.y1 + static_cast<float>(i) * row;
    layout.rows.push_back({x0 + pad, top, x0 + panel_width - pad, top + row});
  }
  layout.panel = {x0, y0, x0 + panel_width, layout.rows.back().y1 + pad};
  return layout;
}

std::string shelf_panel_title(const ShelfPanel& panel) {
  if (panel.name_field) {
    return panel.name_field->confirm_replace ? "That block exists: Enter replaces it, Esc keeps it"
                                             : "Save as block: type a name, Enter saves";
  }
  if (panel.picker && panel.picker->empty()) return "No saved blocks yet: Ctrl+B saves the selection";
  return "Blocks: click one to place it";
}

void open_block_name_field(InputState& input) {
  if (input.selection.selected.empty()) return;
  input.shelf.picker.reset();
  input.shelf.name_field = BlockNameField{};
}

bool handle_shelf_panel_key(InputState& input, const window_events::KeyboardInput& key) {
  ShelfPanel& shelf = input.shelf;
  if (!shelf.open()) return false;
  if (!key.pressed) return true;
  if (key.key.named == NamedKey::Escape) {
    if (shelf.name_field && shelf.name_field->confirm_replace) {
      shelf.name_field->confirm_replace = false;
    } else {
      shelf = ShelfPanel{};
    }
    return true;
  }
  if (!shelf.name_field) return true;
  BlockNameField& field = *shelf.name_field;
  switch (key.key.named) {
    case NamedKey::Enter:
      if (!field.text.empty()) input.block_save = BlockSaveRequest{field.text, field.confirm_replace};
      return true;
    case NamedKey::Backspace:
      if (!field.text.empty()) field.text.pop_back();
      field.confirm_replace = false;
      return true;
    case NamedKey::Space:
    case NamedKey::Character: {
      const std::string typed = key.key.named == NamedKey::Space ? std::string(" ") : key.key.character;
      for (const char c : typed) {
        if (printable(c) && field.text.size() < kMaxTypedBlockName) field.text += c;
      }
      field.confirm_replace = false;
      return true;
    }
    default: return true;
  }
}

bool handle_shelf_panel_click(InputState& input, Vec2 point, float width, float height) {
  ShelfPanel& shelf = input.shelf;
  if (!shelf.open()) return false;
  const ShelfPanelLayout layout = shelf_panel_layout(shelf, width, height, input.density);
  if (!layout.panel.contains(point.x, point.y)) {
    shelf = ShelfPanel{};
    return true;
  }
  if (!shelf.picker) return true;
  for (size_t i = 0; i < layout.rows.size() && i < shelf.picker->size(); ++i) {
    if (layout.rows[i].contains(point.x, point.y)) {
      input.picked_block = i;
      shelf.picker.reset();
      return true;
    }
  }
  return true;
}

}  // namespace sim_shell::input
