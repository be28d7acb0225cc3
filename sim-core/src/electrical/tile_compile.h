#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "node_layout.h"
#include "row_major_cells.h"

namespace sim_core::electrical {

// The board is compiled in square tiles of 32 x 32 cells: each tile's pieces are joined
// into tile-local components, and components meet across tile borders through faces.
inline constexpr int32_t kTileShift = 5;
inline constexpr int32_t kTileSize = 1 << kTileShift;
inline constexpr uint32_t kNoComponent = kNoNode;

// Tiles are named by their cell coordinates shifted right, so the key of a neighbour
// tile wraps exactly as cell neighbours do.
constexpr cell::Cell tile_of(cell::Cell c) { return {c.x >> kTileShift, c.y >> kTileShift}; }
constexpr cell::Cell tile_origin(cell::Cell tile) {
  return {static_cast<int32_t>(static_cast<uint32_t>(tile.x) << kTileShift),
          static_cast<int32_t>(static_cast<uint32_t>(tile.y) << kTileShift)};
}
// Position along a tile side of a border cell: its row for East and West, its column
// for North and South. Facing cells of two neighbouring tiles share it.
constexpr uint32_t face_slot(cell::Cell c, cell::Direction side) {
  const bool vertical_side = side == cell::Direction::East || side == cell::Direction::West;
  return static_cast<uint32_t>(vertical_side ? c.y : c.x) & (kTileSize - 1);
}
// The border cell of a tile at a slot of a side.
cell::Cell face_cell(cell::Cell tile, cell::Direction side, uint32_t slot);

// The components of a border cell's pieces that run out of the tile on one side. An edge
// crosses the border where both facing cells have a metal face, or silicon faces of one
// kind.
struct TileFace {
  uint32_t metal = kNoComponent;
  uint32_t silicon = kNoComponent;
  board::SiliconKind silicon_kind = board::SiliconKind::N;
};
using TileFaces = std::array<std::array<TileFace, kTileSize>, 4>;  // by side index, then slot

// One tile compiled on its own. Nodes are numbered in (y, x) order of the tile's cells
// and components by their smallest node, so compiling the same cells again gives the
// same numbers.
struct TileCompile {
  static constexpr uint16_t kNoCell = 0xFFFF;

  cell::Cell tile;
  std::vector<DenseCell> cells;  // (y, x) order
  std::vector<uint32_t> first_node;
  std::vector<NodeLayout> layouts;
  std::vector<uint16_t> node_cell;  // the cell of each node
  std::vector<uint32_t> component_of_node;
  std::vector<uint32_t> component_first_node;
  uint32_t component_count = 0;
  TileFaces faces;
  std::array<uint16_t, kTileSize * kTileSize> cell_at;  // local cell index by position in the tile

  uint32_t cell_index(cell::Cell c) const {
    return cell_at[(static_cast<uint32_t>(c.y) & (kTileSize - 1)) * kTileSize +
                   (static_cast<uint32_t>(c.x) & (kTileSize - 1))];
  }
  // The component of a piece of cell i (-1 offset: none).
  uint32_t component(uint32_t i, int8_t offset) const {
    return offset < 0 ? kNoComponent : component_of_node[first_node[i] + static_cast<uint32_t>(offset)];
  }
};

// The tile's occupied cells in (y, x) order, looked up one position at a time.
std::vector<DenseCell> tile_cells(const board::Board& board, cell::Cell tile);

// Joins the pieces of `cells` (all inside `tile`, in (y, x) order) that touch inside the
// tile and records what runs out of it.
TileCompile compile_tile(cell::Cell tile, const std::vector<DenseCell>& cells);

}  // namespace sim_core::electrical
