/*
 * Describes each combinational gate as a switch network: parallel paths of series literals that
 * conduct when the gate's output is true. switch_network() builds the paths, network_conducts()
 * evaluates them for given input levels, and gate_function() computes the same output directly
 * from Boolean logic. The last two must agree for every combinational kind, so a change to one
 * case needs the matching change in the other. Sequential kinds have no such function and end in a
 * fatal error.
 */
#include "sim_netlist/switch_network.h"

#include <algorithm>

#include "sim_core/fatal.h"

namespace sim_netlist {
namespace {

// n conducts while its input is high, p while it is low.
Literal n(uint8_t input) { return {input, false}; }
Literal p(uint8_t input) { return {input, true}; }

}  // namespace

// Only And, Nand, Or and Nor use the input count; the other kinds have fixed paths and fixed input
// positions.
SwitchNetwork switch_network(GateKind kind, size_t inputs) {
  SwitchNetwork net;
  // Series puts all inputs on one path, parallel gives each its own. Three inputs make {p0, p1,
  // p2} for Nor and {p0}, {p1}, {p2} for Nand.
  auto each = [&](bool p_channel, bool series) {
    std::vector<Literal> chain;
    for (size_t i = 0; i < inputs; ++i) {
      const Literal lit{static_cast<uint8_t>(i), p_channel};
      if (series) {
        chain.push_back(lit);
      } else {
        net.paths.push_back({lit});
      }
    }
    if (series) net.paths.push_back(std::move(chain));
  };
  switch (kind) {
    case GateKind::Const0: break;
    // One empty path conducts at all times, because all_of over nothing is true. Const0 has no
    // path at all, so any_of is false.
    case GateKind::Const1: net.paths.push_back({}); break;
    case GateKind::Buf: net.paths = {{n(0)}}; break;
    case GateKind::Not: net.paths = {{p(0)}}; break;
    case GateKind::And: each(false, true); break;
    case GateKind::Nand: each(true, false); break;
    case GateKind::Or: each(false, false); break;
    case GateKind::Nor: each(true, true); break;
    case GateKind::Xor: net.paths = {{n(0), p(1)}, {p(0), n(1)}}; break;
    case GateKind::Xnor: net.paths = {{n(0), n(1)}, {p(0), p(1)}}; break;
    case GateKind::AndNot: net.paths = {{n(0), p(1)}}; break;
    case GateKind::OrNot: net.paths = {{n(0)}, {p(1)}}; break;
    // Input 2 selects: low passes input 0, high passes input 1. Levels 0, 1, 1 conduct through the
    // second path.
    case GateKind::Mux: net.paths = {{n(0), p(2)}, {n(1), n(2)}}; break;
    // !((A & B) | C) = (!A | !B) & !C
    case GateKind::Aoi3: net.paths = {{p(0), p(2)}, {p(1), p(2)}}; break;
    // !((A | B) & C) = (!A & !B) | !C
    case GateKind::Oai3: net.paths = {{p(0), p(1)}, {p(2)}}; break;
    // !((A & B) | (C & D)) = (!A | !B) & (!C | !D)
    case GateKind::Aoi4: net.paths = {{p(0), p(2)}, {p(0), p(3)}, {p(1), p(2)}, {p(1), p(3)}}; break;
    // !((A | B) & (C | D)) = (!A & !B) | (!C & !D)
    case GateKind::Oai4: net.paths = {{p(0), p(1)}, {p(2), p(3)}}; break;
    case GateKind::DffP:
    case GateKind::DffN:
    case GateKind::DlatchP:
    case GateKind::DlatchN: sim_core::fatal("switch network of a sequential kind");
  }
  return net;
}

// Levels are indexed without a check, so there must be one for every input a literal names.
bool network_conducts(const SwitchNetwork& network, const std::vector<uint8_t>& levels) {
  return std::any_of(network.paths.begin(), network.paths.end(), [&](const std::vector<Literal>& path) {
    return std::all_of(path.begin(), path.end(),
                       [&](const Literal& lit) { return (levels[lit.input] != 0) != lit.p_channel; });
  });
}

// The vector must hold exactly the gate's inputs, because all, any and odd run over its whole
// length. For Aoi3 with levels 1, 0, 0 the result is true, and so is the network's, through {p1,
// p2}.
bool gate_function(GateKind kind, const std::vector<uint8_t>& levels) {
  auto in = [&](size_t i) { return levels[i] != 0; };
  const bool all = std::all_of(levels.begin(), levels.end(), [](uint8_t v) { return v != 0; });
  const bool any = std::any_of(levels.begin(), levels.end(), [](uint8_t v) { return v != 0; });
  const bool odd = std::count_if(levels.begin(), levels.end(), [](uint8_t v) { return v != 0; }) % 2 == 1;
  switch (kind) {
    case GateKind::Const0: return false;
    case GateKind::Const1: return true;
    case GateKind::Buf: return in(0);
    case GateKind::Not: return !in(0);
    case GateKind::And: return all;
    case GateKind::Nand: return !all;
    case GateKind::Or: return any;
    case GateKind::Nor: return !any;
    case GateKind::Xor: return odd;
    case GateKind::Xnor: return !odd;
    case GateKind::AndNot: return in(0) && !in(1);
    case GateKind::OrNot: return in(0) || !in(1);
    case GateKind::Mux: return in(2) ? in(1) : in(0);
    case GateKind::Aoi3: return !((in(0) && in(1)) || in(2));
    case GateKind::Oai3: return !((in(0) || in(1)) && in(2));
    case GateKind::Aoi4: return !((in(0) && in(1)) || (in(2) && in(3)));
    case GateKind::Oai4: return !((in(0) || in(1)) && (in(2) || in(3)));
    case GateKind::DffP:
    case GateKind::DffN:
    case GateKind::DlatchP:
    case GateKind::DlatchN: break;
  }
  sim_core::fatal("Boolean function of a sequential kind");
}

}  // namespace sim_netlist
