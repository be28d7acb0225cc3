/*
 * Shared shorthand for board tests: connection sets, checks on edit results, builders that record
 * a failure when the board refuses an edit, and a reader for metal bits. The path builders derive
 * each cell's connections from its place in the path and apply the whole path as one edit.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "sim_core/board/board.h"

namespace sim_core::board::testing {

using namespace sim_core::cell;

inline constexpr Connections EW = kEast | kWest;
inline constexpr Connections NS = kNorth | kSouth;

inline Cell at(int32_t x, int32_t y) { return Cell{x, y}; }

inline BoardEditError refusal(BoardEditError::Kind kind, int32_t x, int32_t y) { return {kind, {x, y}}; }

// A result holds either a flag telling whether the board changed or an error. The ASSERT comes
// first because *result may be read only when there is a value.
inline void expect_changed(const EditResult& result, bool changed) {
  ASSERT_TRUE(result.has_value()) << result.error().debug_string();
  EXPECT_EQ(*result, changed);
}

inline void expect_refused(const EditResult& result, BoardEditError expected) {
  ASSERT_FALSE(result.has_value()) << "accepted, changed=" << *result;
  EXPECT_EQ(result.error(), expected) << result.error().debug_string();
}

// Small builders that go through the real editing operations, so fixtures only ever
// hold boards the editor itself can produce.
inline void metal(Board& b, int32_t x, int32_t y, Connections c) {
  // ASSERT_TRUE leaves just this helper, so after a refusal the calling test carries on with the
  // failure recorded. It also requires the helper to return void.
  ASSERT_TRUE(b.paint_metal_trace({{x, y}, c}).has_value());
}
inline void bridge(Board& b, int32_t x, int32_t y, Connections c) {
  ASSERT_TRUE(b.paint_metal_bridge_trace({{x, y}, c}).has_value());
}
inline void silicon(Board& b, SiliconKind k, int32_t x, int32_t y, Connections c) {
  ASSERT_TRUE(b.paint_silicon_trace(k, {{x, y}, c}).has_value());
}
inline void via(Board& b, int32_t x, int32_t y) { ASSERT_TRUE(b.place_via({x, y}).has_value()); }
inline void port(Board& b, int32_t x, int32_t y, PortKind kind, std::string label = "") {
  ASSERT_TRUE(b.set_port({x, y}, Port{kind, std::move(label)}).has_value());
}

// Connections of each cell of a path toward the previous and next cell, as a stroke
// paints them.
inline std::vector<TraceStep> path_steps(const std::vector<Cell>& path) {
  // The path (0,0), (1,0), (1,1) yields East, then West with North, then South. A single cell
  // yields no bits, and so do consecutive cells that don't touch.
  std::vector<TraceStep> steps;
  for (size_t i = 0; i < path.size(); ++i) {
    Connections c = 0;
    for (size_t j : {i - 1, i + 1}) {
      if (j >= path.size()) continue;  // i - 1 wraps for the first cell
      for (Direction d : kDirections) {
        if (neighbor(path[i], d) == path[j]) c |= bit_of(d);
      }
    }
    steps.push_back({path[i], c});
  }
  return steps;
}
inline void metal_path(Board& b, const std::vector<Cell>& path) {
  ASSERT_TRUE(b.apply_edit(edits::PaintMetalTrace{path_steps(path)}).has_value());
}
inline void silicon_path(Board& b, SiliconKind kind, const std::vector<Cell>& path) {
  ASSERT_TRUE(b.apply_edit(edits::PaintSiliconTrace{kind, path_steps(path)}).has_value());
}

// 0xFF stands for a missing cell or missing metal. It can't be mistaken for 0, which is metal
// without connections, nor for a set of the four direction bits, which is at most 15.
inline Connections metal_of(const Board& b, int32_t x, int32_t y) {
  const BoardCell* c = b.get({x, y});
  return c && c->metal ? c->metal->connections : 0xFF;
}

}  // namespace sim_core::board::testing
