#pragma once

#include <string>
#include <vector>

#include "sim_core/rect.h"

// The lesson panel's geometry in window pixels (origin top left, y downwards), as the
// overlay draws it and as pointer events are tested against it.
namespace sim_tutorial::types {

using sim_core::Rect;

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
