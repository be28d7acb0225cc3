#pragma once

#include <string>
#include <vector>

#include "sim_core/sim/port_click.h"
#include "sim_core/sim/sim_state.h"
#include "sim_netlist/layout.h"
#include "sim_netlist/netlist.h"

// Small designs built in code, and a laid-out board run tick by tick.
namespace sim_netlist::testing {

// One gate of `kind` with `inputs` inputs i0, i1, ... and the output y.
inline Netlist single_gate(GateKind kind, size_t inputs) {
  NetlistBuilder b("gate");
  Gate gate{kind, {}, 0, 1};
  for (size_t i = 0; i < inputs; ++i) {
    const std::string name = "i" + std::to_string(i);
    b.netlist().inputs.push_back({name, b.net(name)});
    gate.inputs.push_back(b.net(name));
  }
  gate.output = b.net("y");
  b.netlist().gates.push_back(gate);
  b.netlist().outputs.push_back({"y", b.net("y")});
  return b.take();
}

class BoardRunner {
 public:
  explicit BoardRunner(const Layout& layout) : layout_(layout) {
    std::vector<sim_core::sim::Command> start;
    start.emplace_back(sim_core::sim::commands::LoadBoard{layout.board});
    start.emplace_back(sim_core::sim::commands::SetPaused{false});
    sim_core::sim::apply_commands(sim_, std::move(start));
  }
  // Sets a design input before the next tick (as an Interact click does).
  void set_input(size_t i, bool on) {
    const auto* cell = sim_.board.get(layout_.input_cells[i]);
    if (cell->port->initial_state == on) return;
    auto click = sim_core::sim::port_click_command(sim_.board, layout_.input_cells[i]);
    std::vector<sim_core::sim::Command> list;
    list.emplace_back(std::move(*click));
    sim_core::sim::apply_commands(sim_, std::move(list));
  }
  void tick() { sim_.tick(); }
  uint8_t output(size_t i) const { return sim_.cell_live_state(layout_.output_cells[i]).port; }

 private:
  const Layout& layout_;
  sim_core::sim::SimState sim_;
};

}  // namespace sim_netlist::testing
