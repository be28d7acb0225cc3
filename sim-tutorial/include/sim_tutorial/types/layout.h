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
  // Options only, in option order: the rows that fit on the panel, labels shortened to
  // their row.
  std::vector<OptionRow> option_rows;
  Rect panel;
  bool has_continue = false;
  float content_height = 0.0f;  // before clamping to the window
  Rect continue_button;         // only meaningful when `has_continue`
  std::string continue_label;   // shortened to the button
  // The speaker's name over a Line's text, shortened to the row; empty without one.
  std::string speaker;
  Rect speaker_row;
  // A Line's or a Wait's text as drawn: the wrapped lines that fit in `text_area`, each
  // `line_height` tall, centred in it; the last shown line ends in an ellipsis when more
  // were cut.
  std::vector<std::string> text_lines;
  Rect text_area;
  float line_height = 0.0f;
};

}  // namespace sim_tutorial::types
