#pragma once

#include <string>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_render/frame/overlay.h"
#include "sim_shell/probes/probe_set.h"
#include "sim_shell/probes/strip_layout.h"

// The waveform strip as overlay quads and text blocks, the renderer's existing panel
// vocabulary: a dark panel, per probe its label and its level over the last ticks as a
// square wave in the colour of its port's kind (high stretches shaded), newest at the
// right.
namespace sim_shell::probes {

// Ordering ids of the strip's label blocks: probe i is kLabelTextId + i. They keep clear
// of the lesson panel's ids in the label atlas.
inline constexpr uint64_t kLabelTextId = 1000;

// The port's label, or "X,Y" when it has none (or the cell holds no port any more).
std::string probe_label(const sim_core::board::Board& board, Cell cell);

// `label` shortened with a trailing "…" until it is at most `max_width` pixels wide at
// `font_size` (as the overlay text is measured); whole code points are dropped.
std::string fit_label(std::string label, float font_size, float max_width);

// Appends the strip's panel, waves and labels for `set` to the lists.
void append_strip_overlay(const StripLayout& layout, const ProbeSet& set, const sim_core::board::Board& board,
                          std::vector<sim_render::frame::OverlayQuad>& quads,
                          std::vector<sim_render::frame::OverlayTextBlock>& text_blocks);

}  // namespace sim_shell::probes
