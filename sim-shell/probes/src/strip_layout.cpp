/*
 * Computes the rectangles of the probe strip: a centred panel above the toolbox with one row per
 * probe, label on the left and wave on the right. The bottom edge is fixed first from what stands
 * below it, then the rows shrink to the height left under the lesson panel or window edge. When
 * rows or wave would get too small there is no layout at all.
 */
#include "sim_shell/probes/strip_layout.h"

#include <algorithm>
#include <cmath>

#include "sim_render/toolbox/layout.h"

namespace sim_shell::probes {
namespace {

namespace layout = sim_render::toolbox::layout;
using layout::rnd;

}  // namespace

float strip_tooltip_gap_with_density(float density) { return rnd(layout::display_density(density) * 4.0f); }

std::optional<StripLayout> strip_layout_with_density(float width, float height, float density, size_t probe_count,
                                                     std::optional<Rect> lesson_panel) {
  if (probe_count == 0) return std::nullopt;
  // Probes past the limit get no row: 12 are laid out as 8.
  const size_t n = std::min(probe_count, kMaxProbes);
  const float d = layout::display_density(density);
  const float logical = layout::logical_height(height, d);

  const float pad = rnd(d * 8.0f);
  const float row_gap = rnd(d * 4.0f);
  const float label_width = rnd(d * 76.0f);
  const float label_gap = rnd(d * 8.0f);
  const float min_row = rnd(d * 12.0f);
  // 3.4% of the logical height, kept within 20 to 30: a height of 720 gives 24.48, so 24 at
  // density 1.
  float row = rnd(d * std::clamp(0.034f * logical, 20.0f, 30.0f));

  // Two logical pixels per tick, so the 200 ticks span 400 d pixels, narrowed to what the
  // window leaves.
  const float edge = layout::toolbox_edge_margin_with_density(d);
  const float natural_wave = static_cast<float>(kHistoryTicks) * 2.0f * d;
  const float frame = 2.0f * pad + label_width + label_gap;
  // At density 1 the frame takes 100 and the edges 2 each, so a window 300 wide leaves a wave of
  // 196.
  const float wave = std::max(std::min(natural_wave, width - 2.0f * edge - frame), 0.0f);

  // The bottom stays clear of the toolbox tooltips, centred in a band above the bar.
  const sim_render::toolbox::ToolboxLayout bar = layout::toolbox_layout_with_density(width, height, d);
  float bottom = layout::tooltip_band_top_with_density(width, height, d) - strip_tooltip_gap_with_density(d);
  // In a window too narrow for the side panels beside the bar they stand above it: the
  // strip stays above them too.
  for (const Rect& side : {layout::history_layout_with_density(width, height, d).panel,
                           layout::selection_action_layout_with_density(width, height, d).panel}) {
    // Side panels that reach below the top of the bar stand beside it and do not limit the strip.
    if (side.y1 <= bar.bar.y0) bottom = std::min(bottom, side.y0 - strip_tooltip_gap_with_density(d));
  }
  const float ceiling = lesson_panel ? lesson_panel->y1 + rnd(d * 8.0f) : edge;

  const float rows_span = bottom - ceiling - 2.0f * pad - static_cast<float>(n - 1) * row_gap;
  // Rounding down keeps all rows inside the span: 130 pixels for eight rows give 16 each, not
  // 16.25.
  row = std::min(row, std::floor(rows_span / static_cast<float>(n)));
  if (row < min_row || wave <= 0.0f) return std::nullopt;

  StripLayout result;
  const float panel_width = frame + wave;
  const float panel_height = 2.0f * pad + static_cast<float>(n) * row + static_cast<float>(n - 1) * row_gap;
  // The inner max keeps the upper bound from falling below edge, which std::clamp requires.
  const float x0 = std::clamp(rnd((width - panel_width) / 2.0f), edge, std::max(width - panel_width - edge, edge));
  const float y1 = rnd(bottom);
  result.panel = Rect{x0, y1 - panel_height, x0 + panel_width, y1};
  result.row_count = n;
  for (size_t i = 0; i < n; ++i) {
    const float top = result.panel.y0 + pad + static_cast<float>(i) * (row + row_gap);
    const float label_x0 = x0 + pad;
    const float wave_x0 = label_x0 + label_width + label_gap;
    result.rows[i] =
        StripRow{Rect{label_x0, top, label_x0 + label_width, top + row}, Rect{wave_x0, top, wave_x0 + wave, top + row}};
  }
  result.font_size = std::max(0.6f * row, 8.0f);
  // A full history fills the wave exactly, so a narrowed wave gets narrower ticks, not fewer.
  result.tick_width = wave / static_cast<float>(kHistoryTicks);
  result.line_width = std::max(rnd(1.5f * d), 1.0f);
  result.corner_radius = rnd(d * 10.0f);
  return result;
}

}  // namespace sim_shell::probes
