/*
 * Builds the overlay that shows the recorded levels of each probe as a strip of waves with labels.
 * append_strip_overlay adds one background panel, then pairs each probe with the layout row of the
 * same index, drawing its history through append_wave and its name through probe_label and
 * fit_label. Results are appended to the caller's vectors, which are not cleared here.
 */
#include "sim_shell/probes/strip_overlay.h"

#include <algorithm>

#include "sim_render/labels/text.h"
#include "sim_render/toolbox/colors.h"

namespace sim_shell::probes {
namespace {

using sim_render::frame::OverlayQuad;
using sim_render::frame::OverlayTextBlock;
using sim_render::toolbox::Rgba;
namespace toolbox_colors = sim_render::toolbox::colors;

constexpr float kPanelAlpha = 0.92f;
constexpr float kHighShadeAlpha = 0.22f;
constexpr float kTrackAlpha = 0.18f;
constexpr std::string_view kEllipsis = "\u2026";

// Opacity comes from the separate argument; only the red, green and blue of the colour are used.
OverlayQuad quad(Rgba colour, float alpha, sim_core::Rect rect, float radius = 0.0f) {
  return OverlayQuad{colour.r, colour.g, colour.b, alpha, rect, radius};
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx. In "é" (C3 A9) the second
// byte matches and the first does not.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// One probe's wave: a faint track at the low level, then per run of equal levels a line
// at its level (shaded below when high), and an edge where the level changes.
void append_wave(const StripRow& row, const LevelHistory& history, Rgba colour, float tick_width, float line_width,
                 std::vector<OverlayQuad>& quads) {
  const sim_core::Rect& wave = row.wave;
  // Keeps both levels off the row's edges. With y running from 100 to 120 the inset is 4, so high
  // lies at 104 and low at 116; y grows downwards.
  const float inset = 0.2f * wave.height();
  const float high_y = wave.y0 + inset;
  const float low_y = wave.y1 - inset;
  const float half = 0.5f * line_width;
  quads.push_back(quad(colour, kTrackAlpha, {wave.x0, low_y - half, wave.x1, low_y + half}));

  const size_t n = history.size();
  // Sample k covers [x_of(k), x_of(k + 1)); the newest ends at the right edge.
  const auto x_of = [&](size_t k) { return wave.x1 - static_cast<float>(n - k) * tick_width; };
  // With 3 samples, a tick width of 2 and a right edge at 100, the samples start at 94, 96 and 98.
  // Levels 0, 1, 1, 0 form three runs: three lines, one shade and two edges. An empty history
  // leaves only the track.
  size_t start = 0;
  while (start < n) {
    const uint8_t level = history.at(start);
    size_t end = start + 1;
    while (end < n && history.at(end) == level) ++end;
    const float x0 = x_of(start);
    const float x1 = x_of(end);
    const float y = level ? high_y : low_y;
    if (level) quads.push_back(quad(colour, kHighShadeAlpha, {x0, high_y, x1, low_y}));
    quads.push_back(quad(colour, 1.0f, {x0, y - half, x1, y + half}));
    // The first run has no earlier level to change from. The edge reaches half a line width past
    // both levels, so the corners are filled.
    if (start > 0) quads.push_back(quad(colour, 1.0f, {x0 - half, high_y - half, x0 + half, low_y + half}));
    start = end;
  }
}

}  // namespace

std::string probe_label(const sim_core::board::Board& board, Cell cell) {
  const sim_core::board::BoardCell* contents = board.get(cell);
  // A cell that is missing, has no port or has an unnamed port is labelled by its coordinates,
  // such as "3,-2".
  if (contents != nullptr && contents->port && !contents->port->label.empty()) return contents->port->label;
  return std::to_string(cell.x) + "," + std::to_string(cell.y);
}

std::string fit_label(std::string label, float font_size, float max_width) {
  if (sim_render::labels::text::measure_text_width(label, font_size) <= max_width) return label;
  std::string shortened = label;
  while (!shortened.empty()) {
    // Drop the last code point.
    size_t cut = shortened.size() - 1;
    while (cut > 0 && is_continuation_byte(shortened[cut])) --cut;
    // Cuts at the first byte of the last character, so no partial UTF-8 sequence is left: "aé"
    // shrinks from three bytes to one. Every pass removes at least one byte, so the loop ends.
    shortened.resize(cut);
    std::string candidate = shortened + std::string(kEllipsis);
    if (sim_render::labels::text::measure_text_width(candidate, font_size) <= max_width) return candidate;
  }
  // Returned even when the ellipsis alone is wider than the limit.
  return std::string(kEllipsis);
}

void append_strip_overlay(const StripLayout& layout, const ProbeSet& set, const sim_core::board::Board& board,
                          std::vector<OverlayQuad>& quads, std::vector<OverlayTextBlock>& text_blocks) {
  // Rows and probes may differ in number; the smaller count keeps both indexes in range, and with
  // none not even the panel is drawn.
  const size_t rows = std::min(layout.row_count, set.probes.size());
  if (rows == 0) return;
  quads.push_back(quad(toolbox_colors::kPanel, kPanelAlpha, layout.panel, layout.corner_radius));
  for (size_t i = 0; i < rows; ++i) {
    const Probe& probe = set.probes[i];
    const StripRow& row = layout.rows[i];
    const sim_core::board::BoardCell* contents = board.get(probe.cell);
    // A probe can point at a cell without a port; its history is still drawn, in the inactive
    // colour.
    const Rgba colour = contents != nullptr && contents->port
                            ? sim_render::toolbox::port_kind_color(contents->port->kind)
                            : toolbox_colors::kInactive;
    append_wave(row, probe.history, colour, layout.tick_width, layout.line_width, quads);

    OverlayTextBlock block;
    block.text = fit_label(probe_label(board, probe.cell), layout.font_size, row.label.width());
    // The row index keeps the ids of the labels distinct.
    block.ordering_id = kLabelTextId + i;
    block.x0 = row.label.x0;
    block.y0 = row.label.y0;
    block.x1 = row.label.x1;
    block.y1 = row.label.y1;
    block.font_size = layout.font_size;
    block.opacity = 1.0f;
    block.wrap = sim_render::frame::kWrapOff;
    block.align_h = sim_render::frame::align_value(sim_render::frame::HorizontalAlign::Left);
    block.align_v = sim_render::frame::align_value(sim_render::frame::VerticalAlign::Middle);
    text_blocks.push_back(std::move(block));
  }
}

}  // namespace sim_shell::probes
