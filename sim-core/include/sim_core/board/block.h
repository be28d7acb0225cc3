#pragma once

#include <vector>

#include "sim_core/board/board.h"

// A block: cells lifted off a board, moved so that their lowest corner (the smallest x
// and the smallest y) is at (0, 0). The clipboard and the shelf of saved blocks hold them
// as board files; a paste places one with `edits::PasteBoard`.
namespace sim_core::board {

// The occupied listed cells as a block (empty when none is occupied). Connection bits
// toward cells left behind stay, as a duplicate keeps them.
Board copy_block(const Board& board, const std::vector<Cell>& cells);

// A block's cells as they lie on the board placed at (dx, dy), sorted by y, then x.
std::vector<Cell> block_cells_at(const Board& block, int32_t dx, int32_t dy);

}  // namespace sim_core::board
