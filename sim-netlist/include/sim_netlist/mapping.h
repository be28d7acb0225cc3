#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sim_netlist/netlist.h"

// A netlist mapped onto the cells the layout builds: every element is one switch network
// with one output. Flip-flops become a master and a slave latch, each a multiplexer whose
// output feeds one of its own inputs; wide XORs become chains.
namespace sim_netlist {

// An input that is the element's own output, wired inside the cell.
inline constexpr NetId kSelfInput = std::numeric_limits<NetId>::max();

struct Element {
  GateKind kind = GateKind::Buf;  // a combinational kind: the function the element computes
  std::vector<NetId> inputs;      // in the kind's input order; kSelfInput for its own output
  NetId output = 0;
  bool loop_breaker = false;  // its inputs may come from anywhere: placed first, fed back
};

struct MappedDesign {
  std::vector<std::string> net_names;
  std::vector<PortBit> inputs;
  std::vector<PortBit> outputs;
  std::vector<Element> elements;
  size_t gate_count = 0;       // combinational gates of the netlist
  size_t flip_flop_count = 0;  // its flip-flops and latches
};

MappedDesign map_netlist(const Netlist& netlist);

}  // namespace sim_netlist
