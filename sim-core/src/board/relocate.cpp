/*
 * Moves or copies a group of cells by an offset. Both edits first copy the occupied cells and
 * check the targets, so a conflict is reported before the board changes. A move also repairs
 * connections: links between selected cells travel with them, while links that led out of the
 * selection are kept only if the new surroundings answer them. The revision advances once per
 * successful edit.
 */
#include <array>
#include <vector>

#include "cell_frame.h"
#include "sim_core/board/board.h"
#include "sim_core/board/topology.h"

namespace sim_core::board {

namespace {

using CellSet = CellMap<uint8_t>;

// Repeated cells collapse into one entry. Empty cells are kept too, so the set describes the
// selection rather than its contents.
CellSet make_cell_set(const std::vector<Cell>& cells) {
  CellSet set;
  set.reserve(cells.size());
  for (Cell c : cells) set.insert_or_assign(c, 1);
  return set;
}

// The occupied listed cells with copies of their contents, each once, in list order.
std::vector<std::pair<Cell, BoardCell>> copy_occupied(const Board& board, const std::vector<Cell>& cells) {
  std::vector<std::pair<Cell, BoardCell>> copies;
  CellSet seen;
  for (Cell c : cells) {
    const BoardCell* contents = board.get(c);
    // Occupancy is tested first, so only occupied cells enter the seen set; a repeat then fails
    // the insert and is skipped.
    if (contents == nullptr || !seen.find_or_insert(c).second) continue;
    copies.emplace_back(c, *contents);
  }
  return copies;
}

// Whether the neighbour of `c` in direction `d` runs a trace of this layer back to `c`.
// Layer index: 0 metal, 1 bridge, 2 primary silicon, 3 overlay silicon.
bool connects_back(const Board& board, Cell c, Direction d, int layer, const BoardCell& contents) {
  const BoardCell* n = board.get(cell::neighbor(c, d));
  if (n == nullptr) return false;
  const Direction back = cell::opposite(d);
  // Metal and bridge count as one conductor here, so a metal trace may be answered by the
  // neighbour's bridge. Silicon must match in kind, and the caller must have checked that the
  // layer exists, since it is dereferenced unchecked.
  if (layer < 2) return board_cell_has_metal_connection(*n, back);
  const auto& silicon = layer == 2 ? contents.silicon_primary : contents.silicon_overlay;
  return board_cell_has_silicon_connection(*n, silicon->kind, back);
}

// The pointer aims into contents, so it is valid only as long as that cell and layer are. Null
// means the layer is absent.
Connections* layer_connections(BoardCell& contents, int layer) {
  switch (layer) {
    case 0: return contents.metal ? &contents.metal->connections : nullptr;
    case 1: return contents.metal_overlay ? &contents.metal_overlay->connections : nullptr;
    case 2: return contents.silicon_primary ? &contents.silicon_primary->connections : nullptr;
    default: return contents.silicon_overlay ? &contents.silicon_overlay->connections : nullptr;
  }
}

}  // namespace

EditResult Board::move_cells(const std::vector<Cell>& cells, int32_t dx, int32_t dy) {
  if (cells.empty() || (dx == 0 && dy == 0)) return false;
  const CellSet selected = make_cell_set(cells);
  std::vector<std::pair<Cell, BoardCell>> moved = copy_occupied(*this, cells);
  if (moved.empty()) return false;

  for (const auto& [p, contents] : moved) {
    const Cell t = cell::offset(p, dx, dy);
    // A target inside the selection is not a conflict, because its occupant moves away as well.
    // Moving x = 1 and 2 by dx = 1 needs only x = 3 to be free.
    if (!selected.contains(t) && get(t) != nullptr) {
      return Unexpected<BoardEditError>{BoardEditError{BoardEditError::Kind::MoveConflict, t}};
    }
  }

  // Connections that really led outside the selection, per moved cell and layer.
  std::vector<std::array<Connections, 4>> outside(moved.size());
  // Must run before the cells are erased, since it asks the old neighbours. A connection with no
  // matching link back is not recorded and so is not trimmed later.
  for (size_t i = 0; i < moved.size(); ++i) {
    auto& [p, contents] = moved[i];
    for (int layer = 0; layer < 4; ++layer) {
      const Connections* connections = layer_connections(contents, layer);
      outside[i][layer] = 0;
      if (connections == nullptr) continue;
      for (Direction d : cell::kDirections) {
        if (!cell::contains(*connections, d) || selected.contains(cell::neighbor(p, d))) continue;
        if (connects_back(*this, p, d, layer, contents)) outside[i][layer] |= cell::bit_of(d);
      }
    }
  }

  // Erase everything before inserting anything. With x = 1 and 2 moved by 1, handling them one at
  // a time would put the first at 2 and then erase it.
  for (const auto& [p, contents] : moved) cells_.erase(p);
  for (const auto& [p, contents] : moved) cells_.insert_or_assign(cell::offset(p, dx, dy), contents);
  // get(p) is looked up after the inserts, so it is non-null where another moved cell has landed
  // on p.
  for (const auto& [p, contents] : moved) prune_removed_neighbor_connections(p, contents, get(p));

  // Outside links survive only where the new neighbour offers a matching link back.
  for (size_t i = 0; i < moved.size(); ++i) {
    const Cell t = cell::offset(moved[i].first, dx, dy);
    const BoardCell* current = get(t);
    if (current == nullptr) continue;
    // Trimming works on a copy, so the stored cell is replaced only if something really changed.
    BoardCell trimmed = *current;
    for (int layer = 0; layer < 4; ++layer) {
      Connections* connections = layer_connections(trimmed, layer);
      if (connections == nullptr) continue;
      for (Direction d : cell::kDirections) {
        if (!cell::contains(outside[i][layer], d)) continue;
        // The neighbour asked here lies where an unselected cell would have landed, so it is not
        // one of the moved cells, and the order of this loop does not affect the answer. The mask
        // keeps the inverted bit within the four directions.
        if (!connects_back(*this, t, d, layer, trimmed)) *connections &= ~cell::bit_of(d) & cell::kAllDirections;
      }
    }
    normalize_pruned_cell(trimmed);
    if (!(trimmed == *current)) store(t, std::move(trimmed));
  }

  advance_revision();
  return true;
}

EditResult Board::duplicate_cells(const std::vector<Cell>& cells, int32_t dx, int32_t dy) {
  if (cells.empty() || (dx == 0 && dy == 0)) return false;
  std::vector<std::pair<Cell, BoardCell>> copies = copy_occupied(*this, cells);
  for (const auto& [p, contents] : copies) {
    const Cell t = cell::offset(p, dx, dy);
    // Unlike a move, the sources stay, so an occupied target conflicts even if it is selected.
    // Copying x = 1 and 2 by dx = 1 fails at 2.
    if (get(t) != nullptr) return Unexpected<BoardEditError>{BoardEditError{BoardEditError::Kind::MoveConflict, t}};
  }
  // Connections are copied as they are, including those that point outside the group.
  for (auto& [p, contents] : copies) cells_.insert_or_assign(cell::offset(p, dx, dy), std::move(contents));
  if (copies.empty()) return false;
  advance_revision();
  return true;
}

}  // namespace sim_core::board
