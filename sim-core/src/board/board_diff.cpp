#include "sim_core/board/board_diff.h"

#include <algorithm>

namespace sim_core::board {

std::vector<cell::Cell> changed_cells(const Board& before, const Board& after) {
  std::vector<cell::Cell> changed;
  for (const auto& entry : before.cells()) {
    const BoardCell* now = after.get(entry.cell);
    if (now == nullptr || !(*now == entry.value)) changed.push_back(entry.cell);
  }
  for (const auto& entry : after.cells()) {
    if (!before.cells().contains(entry.cell)) changed.push_back(entry.cell);
  }
  std::sort(changed.begin(), changed.end(), cell::row_major_less);
  return changed;
}

}  // namespace sim_core::board
