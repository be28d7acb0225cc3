/*
 * Lists the cells in which two boards differ, sorted by row so that the result does not depend on
 * the order of the map walk.
 */
#include "sim_core/board/board_diff.h"

#include <algorithm>

namespace sim_core::board {

std::vector<cell::Cell> changed_cells(const Board& before, const Board& after) {
  std::vector<cell::Cell> changed;
  for_each_difference(before.cells(), after.cells(), [&changed](cell::Cell c) {
    changed.push_back(c);
    return true;
  });
  std::sort(changed.begin(), changed.end(), cell::row_major_less);
  return changed;
}

}  // namespace sim_core::board
