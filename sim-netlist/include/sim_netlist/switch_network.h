#pragma once

#include <cstdint>
#include <vector>

#include "sim_netlist/netlist.h"

// Gates as switch networks. On the board a net is high exactly when a conducting path
// joins it to a driving port, and there is no ground: a gate is one network of channels
// from the power rail to its output, which is high while some path of the network
// conducts. An N channel conducts while its gate input is high, a P channel while it is
// low. Every gate is one network, so every gate costs one tick.
namespace sim_netlist {

struct Literal {
  uint8_t input = 0;       // index into the gate's inputs
  bool p_channel = false;  // conducts while the input is low
  friend bool operator==(const Literal&, const Literal&) = default;
};

// Paths in parallel, each a chain of channels in series from the rail to the output.
struct SwitchNetwork {
  std::vector<std::vector<Literal>> paths;
};

// The network of a combinational kind with `inputs` inputs (Xor and Xnor: two).
SwitchNetwork switch_network(GateKind kind, size_t inputs);

// Whether the network conducts for these input levels (0 or 1 each).
bool network_conducts(const SwitchNetwork& network, const std::vector<uint8_t>& levels);

// The kind's Boolean function, written from its definition and not from its network, so
// the two check each other. Combinational kinds only.
bool gate_function(GateKind kind, const std::vector<uint8_t>& levels);

}  // namespace sim_netlist
