/*
 * Rewrites a gate netlist as the elements that get placed and wired. Storage becomes multiplexers
 * that hold their own output, a wide XOR becomes a chain, and other gates pass through unchanged.
 * The source's net names are copied before any gate is mapped, so its net ids stay valid and nets
 * made on the way are numbered after them. Whatever a gate expands to, its last element drives the
 * gate's own output net.
 */
#include "sim_netlist/mapping.h"

namespace sim_netlist {
namespace {

class Mapper {
 public:
  explicit Mapper(MappedDesign& design) : design_(design) {}

  NetId fresh(const std::string& name) {
    design_.net_names.push_back(name);
    return static_cast<NetId>(design_.net_names.size() - 1);
  }
  void add(GateKind kind, std::vector<NetId> inputs, NetId output, bool loop_breaker = false) {
    design_.elements.push_back({kind, std::move(inputs), output, loop_breaker});
  }

  // A latch is a multiplexer holding its own output: out = S ? B : A.
  void latch(NetId d, NetId enable, bool transparent_high, NetId out, bool loop_breaker) {
    if (transparent_high) {
      // Mux inputs are ordered A, B, S. A high enable selects B, so the data sits there and the
      // held output sits at A; the other branch swaps them.
      add(GateKind::Mux, {kSelfInput, d, enable}, out, loop_breaker);
    } else {
      add(GateKind::Mux, {d, kSelfInput, enable}, out, loop_breaker);
    }
  }

  void gate(const Gate& gate) {
    const std::string& name = design_.net_names[gate.output];
    switch (gate.kind) {
      case GateKind::DffP:
      case GateKind::DffN: {
        // The master is transparent while the clock is in its idle phase, the slave while
        // it is in the active one: Q takes D at the active edge.
        const bool rising = gate.kind == GateKind::DffP;
        const NetId master = fresh(name + ".master");
        // Only the master is marked as loop breaker: feedback from Q to D has to pass through it,
        // so one cut per flip-flop is enough.
        latch(gate.inputs[0], gate.inputs[1], !rising, master, true);
        latch(master, gate.inputs[1], rising, gate.output, false);
        return;
      }
      case GateKind::DlatchP:
      case GateKind::DlatchN:
        latch(gate.inputs[0], gate.inputs[1], gate.kind == GateKind::DlatchP, gate.output, true);
        return;
      case GateKind::Xor:
      case GateKind::Xnor:
        if (gate.inputs.size() > 2) {
          NetId acc = gate.inputs[0];
          for (size_t i = 1; i + 1 < gate.inputs.size(); ++i) {
            const NetId next = fresh(name + ".xor" + std::to_string(i));
            add(GateKind::Xor, {acc, gate.inputs[i]}, next);
            acc = next;
          }
          // Only the last stage keeps the gate's kind, so an XNOR inverts once: XNOR(a, b, c)
          // becomes XNOR(XOR(a, b), c).
          add(gate.kind, {acc, gate.inputs.back()}, gate.output);
          return;
        }
        break;
      default: break;
    }
    add(gate.kind, gate.inputs, gate.output);
  }

 private:
  MappedDesign& design_;
};

}  // namespace

MappedDesign map_netlist(const Netlist& netlist) {
  MappedDesign design;
  design.net_names = netlist.net_names;
  design.inputs = netlist.inputs;
  design.outputs = netlist.outputs;
  design.flip_flop_count = netlist.flip_flop_count();
  design.gate_count = netlist.gates.size() - design.flip_flop_count;
  Mapper mapper(design);
  for (const Gate& gate : netlist.gates) mapper.gate(gate);
  return design;
}

}  // namespace sim_netlist
