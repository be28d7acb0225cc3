/*
 * Compiles the cells of one tile into connected components. compile_tile numbers the nodes cell by
 * cell, unites those that meet inside the tile or through a via, and notes the nodes that run out
 * over a border. It then turns set roots into dense component numbers and rewrites the border
 * faces with them. tile_cells gathers its input from the board, and face_cell maps a side and slot
 * back to a border cell.
 */
#include "tile_compile.h"

#include "sim_core/board/board_diff.h"
#include "union_find.h"

namespace sim_core::electrical {

using cell::Cell;
using cell::Direction;

Cell face_cell(Cell tile, Direction side, uint32_t slot) {
  const Cell origin = tile_origin(tile);
  const auto s = static_cast<int32_t>(slot);
  switch (side) {
    case Direction::East: return cell::offset(origin, kTileSize - 1, s);
    case Direction::North: return cell::offset(origin, s, kTileSize - 1);
    case Direction::West: return cell::offset(origin, 0, s);
    case Direction::South: return cell::offset(origin, s, 0);
  }
  // Reached only for a value outside the four directions.
  return origin;
}

std::vector<DenseCell> tile_cells(const board::Board& board, Cell tile) {
  // The board's own tiles under this square, read in (y, x) order without a lookup per
  // cell.
  const Cell origin = tile_origin(tile);
  const Cell first = board::tile_of(origin);
  const Cell last = board::tile_of(cell::offset(origin, kTileSize - 1, kTileSize - 1));
  std::vector<DenseCell> cells;
  board::for_each_cell_in_tiles(
      board, board::TileRect{first.x, first.y, last.x, last.y},
      [&cells](Cell c, const board::BoardCell& contents) { cells.push_back(dense_cell(c, contents)); });
  return cells;
}

TileCompile compile_tile(Cell tile, const std::vector<DenseCell>& cells) {
  TileCompile t;
  t.tile = tile;
  t.cells = cells;
  t.cell_at.fill(TileCompile::kNoCell);
  const size_t count = t.cells.size();
  t.first_node.resize(count);
  t.layouts.resize(count);
  uint32_t node_count = 0;
  for (size_t i = 0; i < count; ++i) {
    // A running sum: layouts with 2, 3 and 1 nodes start at nodes 0, 2 and 5.
    t.first_node[i] = node_count;
    t.layouts[i] = node_layout(t.cells[i]);
    node_count += t.layouts[i].count;
    t.node_cell.insert(t.node_cell.end(), t.layouts[i].count, static_cast<uint16_t>(i));
    const Cell c = t.cells[i].cell;
    // Masking the unsigned value gives the position within the tile for negative coordinates too:
    // x = -1 becomes 31, the last column of tile -1.
    t.cell_at[(static_cast<uint32_t>(c.y) & (kTileSize - 1)) * kTileSize +
              (static_cast<uint32_t>(c.x) & (kTileSize - 1))] = static_cast<uint16_t>(i);
  }

  UnionFind union_find;
  union_find.reset(node_count);
  auto unite = [&](uint32_t a, uint32_t b) {
    if (a != kNoNode && b != kNoNode) union_find.unite(a, b);
  };
  // Border faces hold nodes until the components are known.
  for (size_t i = 0; i < count; ++i) {
    const DenseCell& c = t.cells[i];
    const uint32_t first = t.first_node[i];
    const NodeLayout& layout = t.layouts[i];
    for (Direction d : cell::kDirections) {
      board::SiliconKind kind = board::SiliconKind::N;
      const uint32_t metal = metal_face(c, first, layout, d);
      const uint32_t silicon = any_silicon_face(c, first, layout, d, kind);
      if (metal == kNoNode && silicon == kNoNode) continue;
      const Cell n = cell::neighbor(c.cell, d);
      // The face is recorded whether or not the cell across the border is occupied, because only
      // this tile's cells are known here.
      if (!(tile_of(n) == tile)) {
        t.faces[cell::index_of(d)][face_slot(c.cell, d)] = TileFace{metal, silicon, kind};
        continue;
      }
      // Each edge inside the tile is seen from both ends; join it from the East and
      // North ends only.
      if (d != Direction::East && d != Direction::North) continue;
      const uint32_t j = t.cell_index(n);
      if (j == TileCompile::kNoCell) continue;
      const DenseCell& other = t.cells[j];
      const Direction back = cell::opposite(d);
      if (metal != kNoNode) unite(metal, metal_face(other, t.first_node[j], t.layouts[j], back));
      // Silicon joins only a face of the same kind on the other cell. Where that cell has no
      // matching face, unite gets kNoNode and does nothing.
      if (silicon != kNoNode) unite(silicon, silicon_face(other, t.first_node[j], t.layouts[j], back, kind));
    }
    if (c.via) unite(node_at(first, layout.metal), node_at(first, layout.silicon));
  }

  t.component_of_node.resize(node_count);
  for (uint32_t node = 0; node < node_count; ++node) {
    const uint32_t root = union_find.find(node);
    // A root is the smallest node of its set, so this ascending walk has numbered it before
    // meeting its other members. Sets {0, 2} and {1} give nodes 0, 1, 2 the components 0, 1, 0.
    if (root == node) {
      t.component_of_node[node] = t.component_count++;
      t.component_first_node.push_back(node);
    } else {
      t.component_of_node[node] = t.component_of_node[root];
    }
  }
  for (auto& side : t.faces) {
    for (TileFace& face : side) {
      // kNoNode and kNoComponent are the same value, so faces without a piece can stay as they
      // are.
      if (face.metal != kNoNode) face.metal = t.component_of_node[face.metal];
      if (face.silicon != kNoNode) face.silicon = t.component_of_node[face.silicon];
    }
  }
  return t;
}

}  // namespace sim_core::electrical
