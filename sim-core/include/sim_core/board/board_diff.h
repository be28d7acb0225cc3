#pragma once

#include <vector>

#include "sim_core/board/board.h"

namespace sim_core::board {
// Every cell whose contents differ between the two boards (present in only one, or unequal), in (y, x) order. Costs
// about the tiles the two boards do not share.
std::vector<cell::Cell> changed_cells(const Board& before, const Board& after);
}  // namespace sim_core::board
