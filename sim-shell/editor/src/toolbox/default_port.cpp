/*
 * Builds a port of the requested kind, labelled through next_port_label and initially off, with a
 * longer clock period for Input and Clock.
 */
#include "sim_shell/toolbox/default_port.h"

namespace sim_shell::toolbox {

using sim_core::board::PortKind;

sim_core::board::Port default_port_for_board(const sim_core::board::Board* board, PortKind kind) {
  sim_core::board::Port port;
  port.kind = kind;
  port.label = sim_core::board::next_port_label(board, kind);
  port.initial_state = false;
  port.clock_period_ticks = kind == PortKind::Input || kind == PortKind::Clock ? 16 : 1;
  return port;
}

}  // namespace sim_shell::toolbox
