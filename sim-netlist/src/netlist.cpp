/*
 * Assigns net ids by name and checks that a finished netlist can be built: every net that is read
 * needs exactly one driver, either an input bit or a gate. Errors come back as values carrying the
 * source name and, where known, the line.
 */
#include "sim_netlist/netlist.h"

#include <algorithm>

namespace sim_netlist {

// The table is indexed by the enum's value, so its rows must keep the order of the enum.
const GateKindInfo& gate_kind_info(GateKind kind) { return kGateKinds[static_cast<size_t>(kind)]; }

size_t Netlist::flip_flop_count() const {
  return static_cast<size_t>(
      std::count_if(gates.begin(), gates.end(), [](const Gate& g) { return gate_kind_info(g.kind).sequential; }));
}

// Finds or creates: a name seen before gives its old id, a new one the next index into the net
// names. The two containers must grow together.
NetId NetlistBuilder::net(std::string_view name) {
  auto found = by_name_.find(std::string(name));
  if (found != by_name_.end()) return found->second;
  const auto id = static_cast<NetId>(netlist_.net_names.size());
  netlist_.net_names.emplace_back(name);
  by_name_.emplace(std::string(name), id);
  return id;
}

std::optional<NetId> NetlistBuilder::find(std::string_view name) const {
  auto found = by_name_.find(std::string(name));
  if (found == by_name_.end()) return std::nullopt;
  return found->second;
}

std::string located(const std::string& source, size_t line, const std::string& what) {
  if (line == 0) return source + ": " + what;
  return source + ":" + std::to_string(line) + ": " + what;
}

std::optional<NetlistError> check_drivers(const Netlist& netlist) {
  if (netlist.gates.size() > kMaxNetlistGates) {
    return NetlistError{located(netlist.source, 0, "more than " + std::to_string(kMaxNetlistGates) + " gates"), {}};
  }
  // 0: no driver yet; otherwise the line of the driver plus one (input bits count as line 1).
  std::vector<size_t> driver_line(netlist.net_names.size(), 0);
  for (const PortBit& bit : netlist.inputs) {
    if (driver_line[bit.net] != 0) {
      return NetlistError{located(netlist.source, 0, "input \"" + bit.label + "\" is listed twice"), {}};
    }
    driver_line[bit.net] = 1;
  }
  for (const Gate& gate : netlist.gates) {
    if (driver_line[gate.output] != 0) {
      return NetlistError{
          located(netlist.source, gate.line, "net \"" + netlist.net_names[gate.output] + "\" has a second driver"), {}};
    }
    driver_line[gate.output] = gate.line + 1;
  }
  auto undriven = [&](NetId net, size_t line) {
    return NetlistError{located(netlist.source, line, "net \"" + netlist.net_names[net] + "\" has no driver"), {}};
  };
  // Runs after all drivers are recorded, so a gate may read a net driven further down or by
  // itself.
  for (const Gate& gate : netlist.gates) {
    for (NetId input : gate.inputs) {
      if (driver_line[input] == 0) return undriven(input, gate.line);
    }
  }
  for (const PortBit& bit : netlist.outputs) {
    if (driver_line[bit.net] == 0) return undriven(bit.net, 0);
  }
  if (netlist.outputs.empty()) return NetlistError{located(netlist.source, 0, "the design has no outputs"), {}};
  return std::nullopt;
}

}  // namespace sim_netlist
