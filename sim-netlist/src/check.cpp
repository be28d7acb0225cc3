/*
 * Checks a finished layout by running its board and a gate model of the same design side by side.
 * Both start settled; then random input vectors are clicked onto the board, and after each tick
 * the net and output levels are compared. The model takes its inputs from the board's ports, so
 * clocks need no model of their own. The first mismatch is described in the result and ends the
 * run.
 */
#include "sim_netlist/check.h"

#include <algorithm>
#include <random>

#include "sim_core/electrical/electrical.h"
#include "sim_core/sim/port_click.h"
#include "sim_core/sim/sim_state.h"
#include "sim_netlist/gate_model.h"

namespace sim_netlist {

using sim_core::board::PortKind;
namespace commands = sim_core::sim::commands;

namespace {

// As many steps as the board's own settle takes at most.
constexpr int kSettleLimit = 512;

}  // namespace

CheckResult check_layout(const Layout& layout, size_t vectors, uint64_t seed) {
  CheckResult result;
  const MappedDesign& design = layout.design;
  sim_core::sim::SimState sim;
  {
    std::vector<sim_core::sim::Command> start;
    start.emplace_back(commands::LoadBoard{layout.board});
    start.emplace_back(commands::SetPaused{false});
    sim_core::sim::apply_commands(sim, std::move(start));
  }
  std::vector<uint8_t> inputs(design.inputs.size(), 0);
  auto read_inputs = [&] {
    // Follows the order of design.inputs, which the model relies on when it assigns the values to
    // nets.
    for (size_t i = 0; i < inputs.size(); ++i) inputs[i] = sim.cell_live_state(layout.input_cells[i]).port;
  };
  GateModel model(design);
  read_inputs();
  model.settle(inputs, kSettleLimit);

  auto compare = [&](uint64_t tick) -> bool {
    for (size_t net = 0; net < design.net_names.size(); ++net) {
      // A net without a cell on the board has nothing to compare.
      if (!layout.net_cell[net]) continue;
      const uint8_t board = sim.cell_live_state(*layout.net_cell[net]).metal;
      if (board != model.level(static_cast<NetId>(net))) {
        result.difference = "tick " + std::to_string(tick) + ": net \"" + design.net_names[net] + "\" is " +
                            std::to_string(board) + " on the board, " +
                            std::to_string(model.level(static_cast<NetId>(net))) + " in the gate model";
        return false;
      }
    }
    for (size_t i = 0; i < design.outputs.size(); ++i) {
      const uint8_t board = sim.cell_live_state(layout.output_cells[i]).port;
      if (board != model.level(design.outputs[i].net)) {
        result.difference = "tick " + std::to_string(tick) + ": output \"" + design.outputs[i].label + "\" is " +
                            std::to_string(board) + " on the board, " +
                            std::to_string(model.level(design.outputs[i].net)) + " in the gate model";
        return false;
      }
    }
    return true;
  };
  // A mismatch before the first tick returns with ticks and vectors untouched.
  if (!compare(0)) return result;

  // Each vector is held until a change has passed the deepest path of gates, and for a whole cycle of
  // the slowest clock.
  uint64_t hold = 2;
  for (const auto& row : layout.board.cells()) {
    if (row.value.port && row.value.port->kind == PortKind::Clock) {
      // A cycle is two periods, and a period of 0 counts as 1. With a period of 5 and a depth of
      // 4, hold is max(10, 7) = 10.
      hold = std::max<uint64_t>(hold, 2 * std::max<uint64_t>(1, row.value.port->clock_period_ticks));
    }
  }
  hold = std::max<uint64_t>(hold, layout.stats.depth + 3);
  std::mt19937_64 random(seed);
  uint64_t tick = 0;
  for (size_t v = 0; v < vectors; ++v) {
    for (size_t i = 0; i < design.inputs.size(); ++i) {
      const sim_core::board::BoardCell* cell = sim.board.get(layout.input_cells[i]);
      // Clock ports are left to run by themselves and use up no random bit.
      if (cell == nullptr || !cell->port || cell->port->kind != PortKind::Input) continue;
      const bool want = (random() & 1) != 0;
      // The bit is drawn before this test, so the sequence does not depend on the port's level. A
      // click is sent only when the level has to change.
      if (want == cell->port->initial_state) continue;
      auto click = sim_core::sim::port_click_command(sim.board, layout.input_cells[i]);
      if (!click) continue;
      std::vector<sim_core::sim::Command> list;
      list.emplace_back(std::move(*click));
      sim_core::sim::apply_commands(sim, std::move(list));
    }
    for (uint64_t t = 0; t < hold; ++t) {
      sim.tick();
      ++tick;
      // The ports are read after the tick, so the model's input nets show the same tick as the
      // board when compared.
      read_inputs();
      model.step(inputs);
      if (!compare(tick)) {
        result.ticks = tick;
        result.vectors = v + 1;
        return result;
      }
    }
  }
  result.ticks = tick;
  result.vectors = vectors;
  return result;
}

}  // namespace sim_netlist
