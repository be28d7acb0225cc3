#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "sim_core/rect.h"
#include "sim_shell/probes/probe_set.h"

// Geometry of the waveform strip: a panel centred above the toolbox, one row per probe
// (the first added at the top), each a label column and a wave of the last
// `kHistoryTicks` ticks with the newest at the right. Like the rest of the heads-up
// display every size is a formula of the display density d (clamped to 1..4) and the
// logical window height L = H / d, in physical pixels, origin top left.
namespace sim_shell::probes {

using sim_core::Rect;

struct StripRow {
  Rect label;
  Rect wave;
};

struct StripLayout {
  Rect panel;
  std::array<StripRow, kMaxProbes> rows{};
  size_t row_count = 0;
  float font_size = 0.0f;
  // Width of one tick of the wave, and the stroke of the wave's lines.
  float tick_width = 0.0f;
  float line_width = 0.0f;
  float corner_radius = 0.0f;
};

// Pixels between the strip's bottom and the band where toolbox tooltips show.
float strip_tooltip_gap_with_density(float density);

// The strip for `probe_count` probes in a width x height window, kept clear of the
// toolbox (and of the band above it where its tooltips appear) and, when given, of the
// lesson panel above. Rows shrink to fit between the two; absent when there are no
// probes or the rows would be too small to read.
std::optional<StripLayout> strip_layout_with_density(float width, float height, float density, size_t probe_count,
                                                     std::optional<Rect> lesson_panel);

}  // namespace sim_shell::probes
