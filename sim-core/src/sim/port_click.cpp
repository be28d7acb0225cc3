/*
 * Turns a click on a board cell into an unrecorded edit that replaces its port. Inputs flip their
 * initial state and clocks move to another period; outputs, power ports and cells without a port
 * yield no command.
 */
#include "sim_core/sim/port_click.h"

#include <utility>

namespace sim_core::sim {

// Repeated clicks cycle 8, 4, 16 and back to 8. Other values join the cycle: 3 goes to 16, 6 to 4
// and 100 to 8.
uint32_t next_clock_period_ticks(uint32_t period) {
  if (period == 0) return 8;
  if (period <= 4) return 16;
  if (period <= 8) return 4;
  return 8;
}

std::optional<board::Port> clicked_port(const board::Port& port) {
  board::Port changed = port;
  switch (port.kind) {
    case board::PortKind::Input: changed.initial_state = !port.initial_state; return changed;
    case board::PortKind::Clock:
      changed.clock_period_ticks = next_clock_period_ticks(port.clock_period_ticks);
      return changed;
    case board::PortKind::Output:
    case board::PortKind::PowerHigh: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<commands::ApplyEditsUnrecorded> port_click_command(const board::Board& board, cell::Cell cell) {
  const board::BoardCell* contents = board.get(cell);
  if (contents == nullptr || !contents->port) return std::nullopt;
  std::optional<board::Port> changed = clicked_port(*contents->port);
  if (!changed) return std::nullopt;
  commands::ApplyEditsUnrecorded command;
  command.edits.emplace_back(board::edits::SetPort{cell, std::move(*changed)});
  return command;
}

}  // namespace sim_core::sim
