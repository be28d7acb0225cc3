#include "sim_render/grid/overview.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

#include "sim_render/grid/colors.h"
#include "sim_render/grid/primitives.h"
#include "sim_render/grid/visible_cells.h"

namespace sim_render::grid::overview {

namespace {

using sim_core::board::BoardCell;
using sim_core::board::kTileShift;
using sim_core::board::kTileSide;
using sim_core::cell::Cell;
using Tile = sim_core::board::TileMap<BoardCell>::Tile;

// A picture larger than this many squares (a window of tens of thousands of pixels)
// takes larger squares instead.
constexpr int64_t kMaxUnits = int64_t{1} << 22;
// Live shares and coverage are drawn in quarters, so that neighbouring squares of the
// same kind share a colour and merge into one quad.
constexpr float kShadeSteps = 4.0f;
// The checkerboard's base colour: the board behind the picture.
constexpr Rgba kBoardBase = rgb8(38, 55, 69, 1.0f);
// Opacity of a square with a single occupied cell; a full square is opaque.
constexpr float kMinCoverageAlpha = 0.45f;
// Share of a layer's colour an unlit square keeps.
constexpr float kUnlitShare = 0.5f;

constexpr std::array<Rgba, kUnitLayerCount> kLayerColors = {
    rgb8(189, 195, 199, 1.0f),  // metal, opaque: from afar it is the wiring's colour
    colors::kNSilicon,         colors::kPSilicon, rgb8(122, 111, 223, 1.0f),  // a crossing: N and P mixed
    rgb8(255, 179, 82, 1.0f),                                                 // ports
};

// What one square has gathered: its occupied cells, of its sampled cells how many show
// each layer, and of those whose level it read how many are high.
struct UnitTally {
  uint32_t cells = 0;
  std::array<uint8_t, kUnitLayerCount> layers{};
  uint8_t sampled = 0;
  uint8_t level_reads = 0;
  uint8_t live = 0;
};

int32_t log2_of(int32_t power_of_two) { return std::countr_zero(static_cast<uint32_t>(power_of_two)); }

// The slot of the value at `rank` in slot order.
int slot_at_rank(const Tile& tile, size_t rank) {
  for (int w = 0; w < 4; ++w) {
    uint64_t bits = tile.word(w);
    const auto count = static_cast<size_t>(std::popcount(bits));
    if (rank >= count) {
      rank -= count;
      continue;
    }
    for (; rank > 0; --rank) bits &= bits - 1;
    return w * 64 + std::countr_zero(bits);
  }
  return Tile::kSlots;
}

bool cell_is_live(const sim_core::electrical::CellLiveState& live) {
  return live.metal != 0 || live.metal_overlay != 0 || live.silicon != 0 || live.silicon_overlay != 0 || live.port != 0;
}

void sample(UnitTally& tally, const sim_core::sim::SimState& sim, Cell cell, const BoardCell& value) {
  ++tally.layers[static_cast<size_t>(unit_layer(value))];
  ++tally.sampled;
  if (tally.level_reads >= kLiveSamplesPerUnit) return;
  ++tally.level_reads;
  if (cell_is_live(sim.cell_live_state(cell))) ++tally.live;
}

Cell cell_of_slot(Cell tile, int slot) {
  return {tile.x * kTileSide + (slot & (kTileSide - 1)), tile.y * kTileSide + (slot >> kTileShift)};
}

// A whole tile into one square (squares of a tile or more): its cell count, and samples
// spread evenly over its cells in slot order; a square of several tiles shares its
// samples out, at least one to each of its first tiles.
void tally_tile(UnitTally& tally, const sim_core::sim::SimState& sim, Cell key, const Tile& tile,
                int32_t tiles_per_side) {
  tally.cells += static_cast<uint32_t>(tile.size());
  const int share = std::max(1, kSamplesPerUnit / (tiles_per_side * tiles_per_side));
  const int room = std::min(share, kSamplesPerUnit - static_cast<int>(tally.sampled));
  const size_t samples = std::min(static_cast<size_t>(std::max(room, 0)), tile.size());
  for (size_t i = 0; i < samples; ++i) {
    const size_t rank = i * tile.size() / samples;
    sample(tally, sim, cell_of_slot(key, slot_at_rank(tile, rank)), tile.at_rank(rank));
  }
}

// One block of `unit` x `unit` cells of a tile (squares smaller than a tile).
void tally_block(UnitTally& tally, const sim_core::sim::SimState& sim, Cell key, const Tile& tile, int32_t unit, int bx,
                 int by) {
  const uint32_t columns = ((uint32_t{1} << unit) - 1) << (bx * unit);
  uint32_t count = 0;
  for (int row = by * unit; row < (by + 1) * unit; ++row) count += std::popcount(tile.row_bits(row) & columns);
  if (count == 0) return;
  tally.cells += count;
  const uint32_t samples = std::min<uint32_t>(count, kSamplesPerUnit);
  // The i-th sample is the cell of index i * count / samples in the block's row order.
  uint32_t index = 0;
  uint32_t taken = 0;
  for (int row = by * unit; row < (by + 1) * unit && taken < samples; ++row) {
    for (uint32_t bits = tile.row_bits(row) & columns; bits != 0 && taken < samples; bits &= bits - 1, ++index) {
      if (index != taken * count / samples) continue;
      const int slot = row * kTileSide + std::countr_zero(bits);
      sample(tally, sim, cell_of_slot(key, slot), *tile.find(slot));
      ++taken;
    }
  }
}

struct UnitGrid {
  int64_t x0 = 0;
  int64_t y0 = 0;
  int64_t columns = 0;
  int64_t rows = 0;
  std::vector<UnitTally> tallies;
  UnitTally& at(int64_t ux, int64_t uy) { return tallies[static_cast<size_t>((uy - y0) * columns + (ux - x0))]; }
};

float in_steps(float share) { return std::round(std::clamp(share, 0.0f, 1.0f) * kShadeSteps) / kShadeSteps; }

Rgba tally_color(const UnitTally& tally, int32_t unit) {
  size_t layer = 0;
  for (size_t i = 1; i < tally.layers.size(); ++i) {
    if (tally.layers[i] >= tally.layers[layer]) layer = i;  // ties go to the rarer layers further down
  }
  const float live = static_cast<float>(tally.live) / static_cast<float>(tally.level_reads);
  const float coverage = static_cast<float>(tally.cells) / static_cast<float>(int64_t{unit} * unit);
  return unit_color(static_cast<UnitLayer>(layer), live, coverage);
}

}  // namespace

DetailLevel detail_level(float zoom) {
  return zoom >= sim_core::camera::kMinZoom ? DetailLevel::Cells : DetailLevel::Overview;
}

int32_t unit_cells(float zoom) {
  int32_t unit = 1;
  // A cell spans 2 world units.
  while (unit < kMaxUnitCells && static_cast<float>(unit) * 2.0f * zoom < kMinUnitPixels) unit *= 2;
  return unit;
}

UnitLayer unit_layer(const BoardCell& cell) {
  if (cell.port) return UnitLayer::Port;
  if (cell.silicon_primary && cell.silicon_overlay) return UnitLayer::Transistor;
  if (cell.silicon_primary) {
    return cell.silicon_primary->kind == sim_core::board::SiliconKind::N ? UnitLayer::SiliconN : UnitLayer::SiliconP;
  }
  return UnitLayer::Metal;
}

Rgba unit_color(UnitLayer layer, float live_share, float coverage) {
  const Rgba base = kLayerColors[static_cast<size_t>(layer)];
  // Unlit squares are dimmed, lit ones move toward the brightened colour a live trace has.
  const Rgba lit = brightened(base);
  const float live = in_steps(live_share);
  const auto shade = [live](float color, float lit_color) {
    const float unlit = color * kUnlitShare;
    return unlit + (lit_color - unlit) * live;
  };
  const float alpha = kMinCoverageAlpha + (1.0f - kMinCoverageAlpha) * in_steps(std::sqrt(std::max(coverage, 0.0f)));
  return {shade(base.r, lit.r), shade(base.g, lit.g), shade(base.b, lit.b), alpha};
}

void build_overview_background(const std::optional<sim_core::board::CellExtent>& extent, int32_t unit, GridMesh& out) {
  if (!extent) return;
  const float margin = 2.0f * static_cast<float>(unit);
  mesh::push_rect(out, 2.0f * static_cast<float>(extent->min.x) - 1.0f - margin,
                  2.0f * static_cast<float>(extent->min.y) - 1.0f - margin,
                  2.0f * static_cast<float>(extent->max.x) + 1.0f + margin,
                  2.0f * static_cast<float>(extent->max.y) + 1.0f + margin, kBoardBase);
}

void build_overview_fill(const sim_core::sim::SimState& sim, const std::optional<sim_core::board::CellExtent>& extent,
                         const sim_core::camera::Camera& camera, float width, float height, GridMesh& out) {
  const float w = width * kCullViewportScale;
  const float h = height * kCullViewportScale;
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  const std::optional<WorldBounds> bounds = screen_world_bounds(camera, w, h);
  if (!bounds || !extent) return;

  // The visible cells, clipped to the board.
  const int64_t cx0 = std::max<int64_t>(cell_coordinate(bounds->min_x) - 1, extent->min.x);
  const int64_t cx1 = std::min<int64_t>(cell_coordinate(bounds->max_x) + 1, extent->max.x);
  const int64_t cy0 = std::max<int64_t>(cell_coordinate(bounds->min_y) - 1, extent->min.y);
  const int64_t cy1 = std::min<int64_t>(cell_coordinate(bounds->max_y) + 1, extent->max.y);
  if (cx0 > cx1 || cy0 > cy1) return;

  int32_t unit = unit_cells(camera.zoom);
  UnitGrid grid;
  for (;;) {
    const int32_t shift = log2_of(unit);
    grid.x0 = cx0 >> shift;
    grid.y0 = cy0 >> shift;
    grid.columns = (cx1 >> shift) - grid.x0 + 1;
    grid.rows = (cy1 >> shift) - grid.y0 + 1;
    if (grid.columns * grid.rows <= kMaxUnits || unit >= kMaxUnitCells) break;
    unit *= 2;
  }
  grid.tallies.assign(static_cast<size_t>(grid.columns * grid.rows), UnitTally{});
  const int32_t shift = log2_of(unit);

  // Squares start on multiples of their side, so they never straddle a tile, and a tile
  // never straddles a larger square.
  const sim_core::board::TileRect tiles{
      static_cast<int32_t>((grid.x0 << shift) >> kTileShift),
      static_cast<int32_t>((grid.y0 << shift) >> kTileShift),
      static_cast<int32_t>(((grid.x0 + grid.columns) * unit - 1) >> kTileShift),
      static_cast<int32_t>(((grid.y0 + grid.rows) * unit - 1) >> kTileShift),
  };
  sim.board.cells().for_each_tile_in(tiles, [&](Cell key, const Tile& tile) {
    if (unit >= kTileSide) {
      const int32_t tiles_shift = shift - kTileShift;
      const int64_t ux = key.x >> tiles_shift, uy = key.y >> tiles_shift;
      if (ux < grid.x0 || uy < grid.y0 || ux >= grid.x0 + grid.columns || uy >= grid.y0 + grid.rows) return;
      tally_tile(grid.at(ux, uy), sim, key, tile, unit / kTileSide);
      return;
    }
    const int blocks = kTileSide / unit;
    for (int by = 0; by < blocks; ++by) {
      const int64_t uy = ((int64_t{key.y} * kTileSide) >> shift) + by;
      if (uy < grid.y0 || uy >= grid.y0 + grid.rows) continue;
      for (int bx = 0; bx < blocks; ++bx) {
        const int64_t ux = ((int64_t{key.x} * kTileSide) >> shift) + bx;
        if (ux < grid.x0 || ux >= grid.x0 + grid.columns) continue;
        tally_block(grid.at(ux, uy), sim, key, tile, unit, bx, by);
      }
    }
  });

  // Rows of squares, runs of one colour as one quad.
  const float side = 2.0f * static_cast<float>(unit);
  for (int64_t row = 0; row < grid.rows; ++row) {
    const float y0 = static_cast<float>(grid.y0 + row) * side - 1.0f;
    int64_t run_start = -1;
    Rgba run_color;
    for (int64_t column = 0; column <= grid.columns; ++column) {
      std::optional<Rgba> color;
      if (column < grid.columns) {
        const UnitTally& tally = grid.tallies[static_cast<size_t>(row * grid.columns + column)];
        if (tally.sampled > 0) color = tally_color(tally, unit);
      }
      if (run_start >= 0 && (!color || *color != run_color)) {
        const float x0 = static_cast<float>(grid.x0 + run_start) * side - 1.0f;
        const float x1 = static_cast<float>(grid.x0 + column) * side - 1.0f;
        mesh::push_rect(out, x0, y0, x1, y0 + side, run_color);
        run_start = -1;
      }
      if (color && run_start < 0) {
        run_start = column;
        run_color = *color;
      }
    }
  }
}

}  // namespace sim_render::grid::overview
