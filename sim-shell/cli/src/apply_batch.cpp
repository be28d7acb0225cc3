/*
 * Applies edits in order to a copy of the board; the first refused edit discards the copy, so the
 * caller's board is never half changed.
 */
#include "sim_shell/cli/apply_batch.h"

namespace sim_shell::cli {

using sim_core::board::Board;
using sim_core::board::BoardEdit;
using sim_core::board::BoardEditError;

sim_core::Expected<Board, BoardEditError> apply_edit_batch(const Board& board, const std::vector<BoardEdit>& batch) {
  Board working = board;
  for (const BoardEdit& edit : batch) {
    auto result = working.apply_edit(edit);
    if (!result) return sim_core::Unexpected{result.error()};
  }
  return working;
}

}  // namespace sim_shell::cli
