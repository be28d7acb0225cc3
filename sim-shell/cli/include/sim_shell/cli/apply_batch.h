#pragma once

#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/expected.h"

namespace sim_shell::cli {

// Applies the edits in order to a copy of the board and returns the copy, or the first
// refusal. All or nothing: the way the simulation applies a batch of edits.
sim_core::Expected<sim_core::board::Board, sim_core::board::BoardEditError> apply_edit_batch(
    const sim_core::board::Board& board, const std::vector<sim_core::board::BoardEdit>& batch);

}  // namespace sim_shell::cli
