#pragma once

#include <string_view>

#include "sim_core/board/board.h"

namespace sim_shell::runtime {

// The built-in example board (a two-input NAND gate) as stored: a version 1 board file,
// two-space indentation, cells in the order the circuit is described rather than in
// (y, x) order.
std::string_view default_board_json();

// Parses the stored text. The text is part of the program, so a failure to parse it
// stops the process.
sim_core::board::Board default_board();

}  // namespace sim_shell::runtime
