#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/expected.h"
#include "sim_netlist/mapping.h"
#include "sim_netlist/netlist.h"

// A netlist laid out as a working board: inputs as input ports on the west edge, outputs
// as output ports on the east edge, both in the design's bit order, one power port
// feeding the rails, every gate a switch network.
namespace sim_netlist {

struct ClockChoice {
  std::string port;
  uint32_t period_ticks = 0;
};

struct LayoutOptions {
  std::vector<ClockChoice> clocks;  // inputs that become clock ports
  std::vector<std::string> on;      // inputs switched on from the start
};

// The label of the power port.
inline constexpr std::string_view kPowerLabel = "VDD";

struct LayoutStats {
  size_t gates = 0;
  size_t flip_flops = 0;
  size_t transistors = 0;
  size_t cells = 0;
  int32_t width = 0;
  int32_t height = 0;
  size_t depth = 0;  // the design's logic depth, in gates
};

struct Layout {
  sim_core::board::Board board;
  LayoutStats stats;
  MappedDesign design;
  // Per net of `design`: a cell whose metal carries it, for comparing levels.
  std::vector<std::optional<sim_core::cell::Cell>> net_cell;
  std::vector<sim_core::cell::Cell> input_cells;   // per design input
  std::vector<sim_core::cell::Cell> output_cells;  // per design output
};

// The failure says what was refused: an option naming no input, or a layout fault.
sim_core::Expected<Layout, std::string> lay_out(const Netlist& netlist, const LayoutOptions& options);

}  // namespace sim_netlist
