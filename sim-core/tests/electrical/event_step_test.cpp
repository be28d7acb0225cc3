#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "circuits.h"
#include "electrical/evaluation_caches.h"
#include "random_boards.h"
#include "sim_core/sim/port_click.h"
#include "sim_core/sim/sim_state.h"

namespace sim_core::board::testing {
namespace {

using electrical::CompiledBoard;
using electrical::CompiledCell;
using electrical::CompileOutcome;
using electrical::ElectricalState;
using sim::Command;
using sim::SimState;
namespace commands = sim::commands;

// The simulation's electrical duties computed the plain way, with whole compiles and full
// passes only (evaluate_runtime_scratch + install_scratch): the reference for the
// incremental compile and the event-driven steps together.
struct FullPassOracle {
  ElectricalState e;

  bool step() {
    e.evaluate_runtime_scratch();
    return e.install_scratch();
  }

  void settle(const Board& b) {
    const CompileOutcome outcome = e.ensure_compiled_full(b);
    if (outcome == CompileOutcome::UpToDate || outcome == CompileOutcome::Preserved) return;
    if (e.compiled->net_count == 0) return;
    bool changed = false;
    for (int i = 0; i < 512 && step(); ++i) changed = true;
    if (changed) e.advance_live_revision();
  }

  // The electrical part of SimState::tick; reports whether the step changed anything.
  bool tick(const Board& b) {
    settle(b);
    e.ensure_compiled_full(b);
    bool changed = false;
    if (e.compiled->net_count > 0) {
      changed = step();
      if (changed) e.advance_live_revision();
    }
    if (e.tick != std::numeric_limits<uint64_t>::max()) ++e.tick;
    return changed;
  }
};

::testing::AssertionResult same_live_state(const ElectricalState& events, const ElectricalState& oracle) {
  if (events.compiled.has_value() != oracle.compiled.has_value()) {
    return ::testing::AssertionFailure() << "compiled board present " << events.compiled.has_value() << " vs "
                                         << oracle.compiled.has_value();
  }
  // The incremental compile may number nets and devices differently: what must agree is
  // what every cell shows.
  if (events.compiled) {
    const CompiledBoard& a = *events.compiled;
    const CompiledBoard& b = *oracle.compiled;
    if (a.net_count != b.net_count || a.devices.size() != b.devices.size() || a.cells.size() != b.cells.size()) {
      return ::testing::AssertionFailure() << "circuit sizes differ";
    }
    for (const CompiledCell& c : b.cells) {
      if (!(events.cell_live_state(c.cell) == oracle.cell_live_state(c.cell))) {
        return ::testing::AssertionFailure() << "live state differs at (" << c.cell.x << ", " << c.cell.y << ")";
      }
    }
  }
  if (events.live_revision != oracle.live_revision) {
    return ::testing::AssertionFailure() << "live_revision " << events.live_revision << " vs " << oracle.live_revision;
  }
  if (events.tick != oracle.tick || events.compiled_revision != oracle.compiled_revision) {
    return ::testing::AssertionFailure() << "tick or compiled revision differ";
  }
  return ::testing::AssertionSuccess();
}

// A live state given in the numbering of `from`, carried by cell into the numbering of
// `to` (the same circuit, numbered by another compile).
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> in_numbering_of(const CompiledBoard& to,
                                                                      const CompiledBoard& from,
                                                                      const std::vector<uint8_t>& levels,
                                                                      const std::vector<uint8_t>& conduction) {
  std::vector<uint8_t> to_levels(to.net_count, 0);
  std::vector<uint8_t> to_conduction(to.devices.size(), 0);
  auto carry = [&](uint32_t to_net, uint32_t from_net) {
    if (to_net != electrical::kNoNet && from_net != electrical::kNoNet) to_levels[to_net] = levels[from_net];
  };
  for (const CompiledCell& c : from.cells) {
    const CompiledCell* t = to.find(c.cell);
    if (t == nullptr) continue;
    carry(t->metal_net, c.metal_net);
    carry(t->bridge_net, c.bridge_net);
    carry(t->silicon_net, c.silicon_net);
    carry(t->gate_net, c.gate_net);
    if (c.device != electrical::kNoNet && t->device != electrical::kNoNet) {
      const electrical::Device& fd = from.devices[c.device];
      const electrical::Device& td = to.devices[t->device];
      carry(td.a, fd.a);
      carry(td.b, fd.b);
      to_conduction[t->device] = conduction[c.device];
    }
  }
  return {std::move(to_levels), std::move(to_conduction)};
}

std::vector<Cell> port_cells(const Board& b) {
  std::vector<Cell> cells;
  for (const auto& entry : b.cells()) {
    if (entry.value.port) cells.push_back(entry.cell);
  }
  return cells;
}

// One random session on one random board: a SimState running the event-driven steps
// and a full-pass oracle follow the same ticks, port clicks, port changes, edits, undo
// and redo, stops and pauses, and wholesale replacements of the live state, and must
// agree after every one of them.
// `steps` adds up how the session's steps were taken.
void run_session(uint32_t seed, int actions, electrical::EventDrivenStep::StepCounts& steps) {
  RandomBoardMaker maker(seed, {6 + static_cast<int32_t>(seed % 9), 30 + static_cast<int>(seed % 50)});
  SimState sim;
  FullPassOracle oracle;
  // A stop starts the counts over.
  auto count_steps = [&] {
    const auto counts = sim.electrical.caches.get().events.step_counts();
    steps.event_driven += counts.event_driven;
    steps.cheaper_full_passes += counts.cheaper_full_passes;
  };
  auto apply = [&](std::vector<Command> list) {
    sim::apply_commands(sim, std::move(list));
    if (!sim.paused) oracle.settle(sim.board);
  };
  std::vector<Command> start;
  start.emplace_back(commands::LoadBoard{maker.board()});
  start.emplace_back(commands::SetPaused{false});
  apply(std::move(start));
  ASSERT_TRUE(same_live_state(sim.electrical, oracle.e)) << "seed " << seed << " at start";

  for (int action = 0; action < actions; ++action) {
    const int pick = maker.uniform(0, 99);
    std::vector<Command> list;
    if (pick < 55) {
      if (sim.paused) continue;
      if (maker.uniform(0, 1) == 0) {
        sim.tick();
        oracle.tick(sim.board);
      } else {
        // The tick's steps by hand, to compare what evaluate_step reports.
        ElectricalState& e = sim.electrical;
        e.settle_if_needed(sim.board);
        e.ensure_compiled(sim.board);
        bool changed = false;
        if (e.compiled->net_count > 0) {
          changed = e.evaluate_step();
          if (changed) e.advance_live_revision();
        }
        ++e.tick;
        ASSERT_EQ(changed, oracle.tick(sim.board)) << "seed " << seed << " action " << action;
      }
    } else if (pick < 70) {
      const std::vector<Cell> ports = port_cells(sim.board);
      if (ports.empty()) continue;
      auto click = sim::port_click_command(sim.board, ports[maker.uniform(0, static_cast<int>(ports.size()) - 1)]);
      if (!click) continue;
      list.emplace_back(std::move(*click));
      apply(std::move(list));
    } else if (pick < 74) {
      // Any change of a port record: kind, label, state or period, or a new port.
      const std::vector<Cell> ports = port_cells(sim.board);
      const Cell at = ports.empty() || maker.uniform(0, 2) == 0
                          ? maker.occupied_cell(sim.board)
                          : ports[maker.uniform(0, static_cast<int>(ports.size()) - 1)];
      list.emplace_back(commands::ApplyEditsUnrecorded{{edits::SetPort{at, maker.port()}}});
      apply(std::move(list));
    } else if (pick < 86) {
      commands::ApplyEdits batch;
      for (int n = maker.uniform(1, 2); n > 0; --n) batch.edits.push_back(maker.edit(sim.board));
      list.emplace_back(std::move(batch));
      apply(std::move(list));
    } else if (pick < 91) {
      list.emplace_back(commands::Undo{});
      apply(std::move(list));
    } else if (pick < 94) {
      list.emplace_back(commands::Redo{});
      apply(std::move(list));
    } else if (pick < 96) {
      count_steps();
      list.emplace_back(commands::Stop{});
      list.emplace_back(commands::SetPaused{false});
      oracle.e.reset();
      apply(std::move(list));
    } else if (pick < 98) {
      list.emplace_back(commands::SetPaused{!sim.paused});
      apply(std::move(list));
    } else {
      if (!sim.electrical.compiled || !oracle.e.compiled) continue;
      std::vector<uint8_t> levels(oracle.e.levels.size());
      std::vector<uint8_t> conduction(oracle.e.conduction.size());
      for (uint8_t& level : levels) level = static_cast<uint8_t>(maker.uniform(0, 1));
      for (uint8_t& c : conduction) c = static_cast<uint8_t>(maker.uniform(0, 1));
      const auto [sim_levels, sim_conduction] =
          in_numbering_of(*sim.electrical.compiled, *oracle.e.compiled, levels, conduction);
      ASSERT_EQ(sim.electrical.set_runtime_state(sim_levels, sim_conduction),
                oracle.e.set_runtime_state(levels, conduction));
    }
    ASSERT_TRUE(same_live_state(sim.electrical, oracle.e)) << "seed " << seed << " action " << action;
  }
  count_steps();
}

int seed_count() {
  // KELVARI_EQUIVALENCE_SEEDS=100000 for a long run.
  const char* value = std::getenv("KELVARI_EQUIVALENCE_SEEDS");
  const int seeds = value != nullptr ? std::atoi(value) : 0;
  return seeds > 0 ? seeds : 60;
}

// The steps choose between visiting groups and the full pass as the circuit's activity
// asks; the sessions must see both.
TEST(EventStepTest, AgreesWithTheFullPassOnRandomSessions) {
  const int seeds = seed_count();
  electrical::EventDrivenStep::StepCounts steps;
  for (int seed = 1; seed <= seeds; ++seed) {
    run_session(static_cast<uint32_t>(seed), 400, steps);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(steps.event_driven, 0u);
  EXPECT_GT(steps.cheaper_full_passes, 0u);
}

// A clock's edge reaches its net on the tick it falls on, also after the period changed
// (a click) or the tick jumped, and a quiet step changes nothing.
TEST(EventStepTest, ClockEdgesAfterPeriodChangesAndTickJumps) {
  Board b;
  metal_path(b, {at(0, 0), at(1, 0)});
  ASSERT_TRUE(b.set_port({0, 0}, Port{PortKind::Clock, "CLK", false, 4}).has_value());
  ElectricalState e;
  e.settle_if_needed(b);
  auto level_after_step_at = [&](uint64_t tick) {
    e.tick = tick;
    e.step_once();
    return metal_level(e, 1, 0);
  };
  EXPECT_EQ(level_after_step_at(3), 0);
  EXPECT_EQ(level_after_step_at(4), 1);
  const uint64_t revision = e.live_revision;
  EXPECT_EQ(level_after_step_at(5), 1);
  EXPECT_EQ(e.live_revision, revision);
  EXPECT_EQ(level_after_step_at(8), 0);  // a jump over several ticks

  ASSERT_TRUE(b.set_port({0, 0}, Port{PortKind::Clock, "CLK", false, 1}).has_value());
  ASSERT_EQ(e.ensure_compiled(b), CompileOutcome::Preserved);
  EXPECT_EQ(level_after_step_at(9), 1);  // period 1: high on odd ticks
  EXPECT_EQ(level_after_step_at(10), 0);
}

// Wholesale replacement of the live state is followed by a full pass: a state no step
// could produce (a net high with nothing driving it) is corrected by the next step.
TEST(EventStepTest, ReplacedLiveStateIsRecomputedWhole) {
  Board b;
  const Inverter inv = p_inverter(b, 0, 0);
  metal(b, 20, 20, 0);  // a lone net that nothing drives
  ElectricalState e;
  e.settle_if_needed(b);
  ASSERT_EQ(metal_level(e, inv.output.x, inv.output.y), 1);
  std::vector<uint8_t> levels(e.levels.size(), 1);
  ASSERT_TRUE(e.set_runtime_state(levels, e.conduction));
  EXPECT_TRUE(e.evaluate_step());
  EXPECT_EQ(metal_level(e, 20, 20), 0);
  EXPECT_EQ(metal_level(e, inv.output.x, inv.output.y), 1);
  EXPECT_FALSE(e.evaluate_step());
}

// A full pass installed by hand switches devices the event state never saw; the next
// step must still see them: here the inverter's channel turned off, so its output falls.
TEST(EventStepTest, StepAfterAHandInstalledFullPass) {
  Board b;
  const Inverter inv = p_inverter(b, 0, 0);
  const Cell clock_port = at(inv.input.x, inv.input.y + 1);
  metal_path(b, {inv.input, clock_port});
  ASSERT_TRUE(b.set_port(clock_port, Port{PortKind::Clock, "CLK", false, 4}).has_value());
  ElectricalState e;
  e.settle_if_needed(b);
  ASSERT_EQ(metal_level(e, inv.output.x, inv.output.y), 1);
  e.tick = 4;  // the clock goes high
  e.evaluate_runtime_scratch();
  ASSERT_TRUE(e.install_scratch());
  ASSERT_EQ(e.cell_live_state(at(2, 0)).conducting, 0);
  EXPECT_TRUE(e.evaluate_step());
  EXPECT_EQ(metal_level(e, inv.output.x, inv.output.y), 0);
}

}  // namespace
}  // namespace sim_core::board::testing
