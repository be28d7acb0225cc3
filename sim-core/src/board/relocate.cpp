#include <algorithm>
#include <array>
#include <optional>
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

// How a relocation places each cell: where it goes and how its traces turn.
enum class Reorientation : uint8_t { None = 0, Clockwise = 1, Anticlockwise = 2, MirrorLeftRight = 3 };

Connections reorient(Connections c, Reorientation how) {
  switch (how) {
    case Reorientation::None: return c;
    case Reorientation::Clockwise: return cell::turn_clockwise(c);
    case Reorientation::Anticlockwise: return cell::turn_anticlockwise(c);
    case Reorientation::MirrorLeftRight: return cell::mirror_left_right(c);
  }
  return c;
}

// Every trace follows; a via and a port have no direction. Straight crossings stay
// straight and at right angles, so a reoriented cell keeps every cell invariant.
void reorient(BoardCell& contents, Reorientation how) {
  if (how == Reorientation::None) return;
  for (int layer = 0; layer < 4; ++layer) {
    if (Connections* connections = layer_connections(contents, layer)) *connections = reorient(*connections, how);
  }
}

// The occupied listed cells' bounding box, where rotations and mirrors turn about.
struct Bounds {
  Cell min;
  Cell max;
};

std::optional<Bounds> occupied_bounds(const Board& board, const std::vector<Cell>& cells) {
  std::optional<Bounds> bounds;
  for (Cell c : cells) {
    if (board.get(c) == nullptr) continue;
    if (!bounds) {
      bounds = Bounds{c, c};
      continue;
    }
    bounds->min = Cell{std::min(bounds->min.x, c.x), std::min(bounds->min.y, c.y)};
    bounds->max = Cell{std::max(bounds->max.x, c.x), std::max(bounds->max.y, c.y)};
  }
  return bounds;
}

// Where a cell of the box goes; the box's lowest corner stays put, so four quarter turns
// (or two mirrors) give back the start. Wrapping arithmetic, as cell offsets use.
struct Placement {
  Reorientation how = Reorientation::None;
  Cell min;
  uint32_t width = 0;   // columns minus one
  uint32_t height = 0;  // rows minus one
  int32_t dx = 0;
  int32_t dy = 0;

  Cell destination(Cell p) const {
    const uint32_t u = static_cast<uint32_t>(p.x) - static_cast<uint32_t>(min.x);
    const uint32_t v = static_cast<uint32_t>(p.y) - static_cast<uint32_t>(min.y);
    uint32_t nu = u;
    uint32_t nv = v;
    switch (how) {
      case Reorientation::None: return cell::offset(p, dx, dy);
      case Reorientation::Clockwise: nu = v, nv = width - u; break;
      case Reorientation::Anticlockwise: nu = height - v, nv = u; break;
      case Reorientation::MirrorLeftRight: nu = width - u; break;
    }
    return Cell{static_cast<int32_t>(static_cast<uint32_t>(min.x) + nu),
                static_cast<int32_t>(static_cast<uint32_t>(min.y) + nv)};
  }
};

std::optional<Placement> placement_of(const Board& board, const std::vector<Cell>& cells, Reorientation how) {
  const std::optional<Bounds> bounds = occupied_bounds(board, cells);
  if (!bounds) return std::nullopt;
  Placement placement;
  placement.how = how;
  placement.min = bounds->min;
  placement.width = static_cast<uint32_t>(bounds->max.x) - static_cast<uint32_t>(bounds->min.x);
  placement.height = static_cast<uint32_t>(bounds->max.y) - static_cast<uint32_t>(bounds->min.y);
  return placement;
}

Reorientation reorientation_of(Turn turn) {
  return turn == Turn::Clockwise ? Reorientation::Clockwise : Reorientation::Anticlockwise;
}

// Lifts the listed cells and sets them down where the placement says, as one edit: the
// links among them stay, a link that led outside survives only where the cell now beside
// it links back, and a landing on an unlisted occupied cell refuses the whole edit.
EditResult relocate(Board& board, const std::vector<Cell>& cells, const Placement& placement) {
  const CellSet selected = make_cell_set(cells);
  std::vector<std::pair<Cell, BoardCell>> moved = copy_occupied(board, cells);
  if (moved.empty()) return false;

  bool moves_anything = false;
  for (const auto& [p, contents] : moved) {
    const Cell t = placement.destination(p);
    if (!selected.contains(t) && board.get(t) != nullptr) {
      return Unexpected<BoardEditError>{BoardEditError{BoardEditError::Kind::MoveConflict, t}};
    }
    moves_anything = moves_anything || !(t == p);
  }
  if (!moves_anything && placement.how == Reorientation::None) return false;

  // Connections that really led outside the selection, per moved cell and layer, turned
  // the way the cell turns.
  std::vector<std::array<Connections, 4>> outside(moved.size());
  for (size_t i = 0; i < moved.size(); ++i) {
    auto& [p, contents] = moved[i];
    for (int layer = 0; layer < 4; ++layer) {
      const Connections* connections = layer_connections(contents, layer);
      outside[i][layer] = 0;
      if (connections == nullptr) continue;
      for (Direction d : cell::kDirections) {
        if (!cell::contains(*connections, d) || selected.contains(cell::neighbor(p, d))) continue;
        if (connects_back(board, p, d, layer, contents)) outside[i][layer] |= cell::bit_of(d);
      }
      outside[i][layer] = reorient(outside[i][layer], placement.how);
    }
  }

  for (const auto& [p, contents] : moved) CellEditAccess::take(board, p);
  for (const auto& [p, contents] : moved) {
    BoardCell placed = contents;
    reorient(placed, placement.how);
    board.store(placement.destination(p), std::move(placed));
  }
  for (const auto& [p, contents] : moved) {
    CellEditAccess::prune_removed_neighbor_connections(board, p, contents, board.get(p));
  }

  // Outside links survive only where the new neighbour offers a matching link back.
  for (size_t i = 0; i < moved.size(); ++i) {
    const Cell t = placement.destination(moved[i].first);
    const BoardCell* current = board.get(t);
    if (current == nullptr) continue;
    BoardCell trimmed = *current;
    for (int layer = 0; layer < 4; ++layer) {
      Connections* connections = layer_connections(trimmed, layer);
      if (connections == nullptr) continue;
      for (Direction d : cell::kDirections) {
        if (!cell::contains(outside[i][layer], d)) continue;
        if (!connects_back(board, t, d, layer, trimmed)) *connections &= ~cell::bit_of(d) & cell::kAllDirections;
      }
    }
    normalize_pruned_cell(trimmed);
    if (!(trimmed == *current)) board.store(t, std::move(trimmed));
  }

  board.advance_revision();
  return true;
}

}  // namespace

EditResult Board::move_cells(const std::vector<Cell>& cells, int32_t dx, int32_t dy) {
  if (cells.empty() || (dx == 0 && dy == 0)) return false;
  Placement placement;
  placement.dx = dx;
  placement.dy = dy;
  return relocate(*this, cells, placement);
}

EditResult Board::rotate_cells(const std::vector<Cell>& cells, Turn turn) {
  const std::optional<Placement> placement = placement_of(*this, cells, reorientation_of(turn));
  if (!placement) return false;
  return relocate(*this, cells, *placement);
}

EditResult Board::mirror_cells(const std::vector<Cell>& cells) {
  const std::optional<Placement> placement = placement_of(*this, cells, Reorientation::MirrorLeftRight);
  if (!placement) return false;
  return relocate(*this, cells, *placement);
}

std::optional<Cell> relocated_cell(const Board& board, const BoardEdit& edit, Cell c) {
  const std::vector<Cell>* cells = nullptr;
  std::optional<Placement> placement;
  if (const auto* move = std::get_if<edits::MoveCells>(&edit)) {
    cells = &move->cells;
    placement = Placement{};
    placement->dx = move->dx;
    placement->dy = move->dy;
  } else if (const auto* rotate = std::get_if<edits::RotateCells>(&edit)) {
    cells = &rotate->cells;
    placement = placement_of(board, rotate->cells, reorientation_of(rotate->turn));
  } else if (const auto* mirror = std::get_if<edits::MirrorCells>(&edit)) {
    cells = &mirror->cells;
    placement = placement_of(board, mirror->cells, Reorientation::MirrorLeftRight);
  }
  if (!placement || std::find(cells->begin(), cells->end(), c) == cells->end()) return std::nullopt;
  const Cell destination = placement->destination(c);
  if (destination == c) return std::nullopt;
  return destination;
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
