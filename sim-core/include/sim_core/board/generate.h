#pragma once

#include <cstddef>

#include "sim_core/board/board.h"

namespace sim_core::board {

struct GenerateOptions {
  // The board has at least this many cells and exceeds it by less than one tile.
  size_t cells = 0;
  // Adds a ring oscillator to every tile: circuits that never settle.
  bool oscillators = false;
};

// A large board of working circuits for benchmarks and tools: identical tiles in a
// roughly square grid, each holding inverter chains driven by an input port and by a
// clock port, two NAND gates and, when asked, a ring oscillator. Every layer kind and
// every port kind appears. Built only with the board's editing operations, so the
// editor could produce it. Deterministic; revision 0 like a freshly read board.
Board generate_board(const GenerateOptions& options);

}  // namespace sim_core::board
