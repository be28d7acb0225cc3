#pragma once

#include <string>
#include <vector>

// The lesson panel's geometry in window pixels (origin top left, y downwards), as the
// overlay draws it and as pointer events are tested against it.
namespace sim_tutorial::types {

struct Rect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;

  constexpr float width() const { return x1 - x0; }
  constexpr float height() const { return y1 - y0; }
  constexpr float center_x() const { return (x0 + x1) * 0.5f; }
  constexpr float center_y() const { return (y0 + y1) * 0.5f; }
  // Points on an edge count as inside.
  constexpr bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// One option of an Options prompt as a clickable row.
struct OptionRow {
  std::string label;
  Rect rect;
  bool available = true;

  friend bool operator==(const OptionRow&, const OptionRow&) = default;
};

struct TutorialLayout {
  std::vector<OptionRow> option_rows;  // Options only, in option order
  Rect panel;
  bool has_continue = false;
  float content_height = 0.0f;  // before clamping to the window
  Rect continue_button;         // only meaningful when `has_continue`
};

}  // namespace sim_tutorial::types
