#pragma once

#include <vector>

#include "sim_core/board/board.h"

namespace sim_core::board {

// Every cell whose contents differ between the two boards (present in only one, or unequal), in (y, x) order. Costs
// about the tiles the two boards do not share.
std::vector<cell::Cell> changed_cells(const Board& before, const Board& after);

// Visits the occupied cells of the tiles in `tiles` (tile coordinates, see tile_of;
// bounds included) in (y, x) order: visit(Cell, const BoardCell&). Costs about the
// occupied tiles of the rectangle, so a neighbourhood of an edit is read without
// touching the rest of the board.
template <typename Visit>
void for_each_cell_in_tiles(const Board& board, const TileRect& tiles, Visit&& visit) {
  board.cells().for_each_in_tiles(tiles, visit);
}

}  // namespace sim_core::board
