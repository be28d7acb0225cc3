#pragma once

#include "sim_core/board/board.h"
#include "sim_core/board/port_labels.h"

// The port a new port of a kind starts as: a label numbered past the board's ports of
// that kind, and the kind's clock period and initial state.
namespace sim_shell::toolbox {

using sim_core::board::port_label_number;
using sim_core::board::port_label_prefix;

// Label: the prefix and one more than the largest number among the board's labels of
// that form (1 when there is none or no board; 4294967295 at most). Clock period 16 ticks
// for Input and Clock, 1 for Output and PowerHigh; initial state off.
sim_core::board::Port default_port_for_board(const sim_core::board::Board* board, sim_core::board::PortKind kind);

}  // namespace sim_shell::toolbox
