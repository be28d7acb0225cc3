#pragma once

#include <cstdint>
#include <optional>

#include "sim_core/board/board.h"
#include "sim_core/sim/sim_state.h"

// What a click on a port does in Interact mode. The editor and `kelvari-cli simulate
// --toggle` both click through here, so the two cannot drift apart.
namespace sim_core::sim {

// Clock period after a click: 0 -> 8, 1..4 -> 16, 5..8 -> 4, 9 and above -> 8, so the
// usual cycle is 16 -> 8 -> 4 -> 16.
uint32_t next_clock_period_ticks(uint32_t period);

// The port after a click: an Input port switches its state, a Clock port steps its
// period. Absent for the kinds a click leaves alone (Output, PowerHigh).
std::optional<board::Port> clicked_port(const board::Port& port);

// The command a click on `cell` makes: one SetPort with the clicked port, kept out of the
// undo history so toggling never fills it. Absent when the cell holds no port a click
// changes.
std::optional<commands::ApplyEditsUnrecorded> port_click_command(const board::Board& board, cell::Cell cell);

}  // namespace sim_core::sim
