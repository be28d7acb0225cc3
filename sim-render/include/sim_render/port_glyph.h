#pragma once

#include <array>
#include <cstdint>

#include "sim_core/board/board.h"

namespace sim_render::port_glyph {

// Width and height of a port glyph in dots.
inline constexpr int kGlyphSize = 5;

// The 5 x 5 dot picture of a port kind: rows from top to bottom, bit 4 of a row byte
// is the leftmost column. Input is an I, output a box, clock a C, power a V.
std::array<uint8_t, 5> port_glyph_rows(sim_core::board::PortKind kind);

// Whether the dot at row (0 top) and column (0 left) is set.
constexpr bool glyph_dot(const std::array<uint8_t, 5>& rows, int row, int column) {
  return ((rows[static_cast<size_t>(row)] >> (kGlyphSize - 1 - column)) & 1u) != 0;
}

}  // namespace sim_render::port_glyph
