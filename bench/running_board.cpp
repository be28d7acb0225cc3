/*
 * Generates a board, measures its extent in one pass over the cells, hands it to a fresh
 * simulation as commands, then aims the camera from the measured extent.
 */
#include "running_board.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "sim_core/board/generate.h"

namespace bench {

sim_core::sim::SimState running_generated_board(size_t cells) {
  namespace commands = sim_core::sim::commands;
  sim_core::sim::SimState sim;
  sim_core::board::Board board = sim_core::board::generate_board({cells, false});
  // Inverted extremes, so the first cell replaces both. Cells with x from 3 to 9 give a camera x
  // of 12, twice their midpoint 6.
  int32_t min_x = std::numeric_limits<int32_t>::max(), max_x = std::numeric_limits<int32_t>::min();
  int32_t min_y = min_x, max_y = max_x;
  for (const auto& entry : board.cells()) {
    min_x = std::min(min_x, entry.cell.x);
    max_x = std::max(max_x, entry.cell.x);
    min_y = std::min(min_y, entry.cell.y);
    max_y = std::max(max_y, entry.cell.y);
  }
  std::vector<sim_core::sim::Command> list;
  // Moves the board away, so the bounds must be taken before this.
  list.emplace_back(commands::LoadBoard{std::move(board)});
  list.emplace_back(commands::SetPaused{false});
  sim_core::sim::apply_commands(sim, std::move(list));
  // World centre of the bounding box (cell x is centred on 2x).
  sim.camera.centre = {static_cast<float>(min_x) + static_cast<float>(max_x),
                       static_cast<float>(min_y) + static_cast<float>(max_y)};
  sim.camera.zoom = 6.0f;
  return sim;
}

}  // namespace bench
