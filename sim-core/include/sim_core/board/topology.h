#pragma once

#include "sim_core/board/board.h"

namespace sim_core::board {

// Whether the metal or the bridge of the cell runs toward `d`.
bool board_cell_has_metal_connection(const BoardCell& contents, Direction d);

// Whether silicon of `kind` (primary or overlay) runs toward `d`.
bool board_cell_has_silicon_connection(const BoardCell& contents, SiliconKind kind, Direction d);

}  // namespace sim_core::board
