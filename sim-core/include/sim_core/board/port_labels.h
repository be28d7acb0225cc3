#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim_core/board/board.h"

// How new ports are named: the kind's prefix and a number past the board's ports of
// that kind. Placing a port and pasting one whose label is taken both follow it.
namespace sim_core::board {

// "I", "O", "C" or "VCC".
std::string_view port_label_prefix(PortKind kind);

// N when `label` is exactly `prefix` followed by the decimal text of N as an unsigned
// 32-bit number (a leading "+" is accepted); absent for a lone sign, any other character,
// no digits or a value beyond 4294967295.
std::optional<uint32_t> port_label_number(std::string_view label, std::string_view prefix);

// The number after `number` in the label sequence; the last number stays the last.
uint32_t next_port_label_number(uint32_t number);

// The prefix and one more than the largest number among the board's labels of that form
// (1 when there is none or no board; 4294967295 at most).
std::string next_port_label(const Board* board, PortKind kind);

}  // namespace sim_core::board
