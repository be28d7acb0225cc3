#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim_core/board/board.h"

// The port a new port of a kind starts as: a label numbered past the board's ports of
// that kind, and the kind's clock period and initial state.
namespace sim_shell::toolbox {

// "I", "O", "C" or "VCC".
std::string_view port_label_prefix(sim_core::board::PortKind kind);

// N when `label` is exactly `prefix` followed by the decimal text of N as an unsigned
// 32-bit number (a leading "+" is accepted); absent for a lone sign, any other character,
// no digits or a value beyond 4294967295.
std::optional<uint32_t> port_label_number(std::string_view label, std::string_view prefix);

// Label: the prefix and one more than the largest number among the board's labels of
// that form (1 when there is none or no board; 4294967295 at most). Clock period 16 ticks
// for Input and Clock, 1 for Output and PowerHigh; initial state off.
sim_core::board::Port default_port_for_board(const sim_core::board::Board* board, sim_core::board::PortKind kind);

}  // namespace sim_shell::toolbox
