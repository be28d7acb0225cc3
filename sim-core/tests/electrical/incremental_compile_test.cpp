#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "circuits.h"
#include "random_compile_boards.h"
#include "sim_core/board/board_diff.h"
#include "sim_core/sim/sim_state.h"

namespace sim_core::board::testing {
namespace {

using electrical::CompiledBoard;
using electrical::CompileOutcome;
using electrical::ElectricalState;
using electrical::kNoNet;
namespace commands = sim::commands;

// Settles after a circuit change the way settle_if_needed does after its compile.
void settle_after(ElectricalState& e, CompileOutcome outcome) {
  if (outcome == CompileOutcome::UpToDate || outcome == CompileOutcome::Preserved) return;
  if (e.compiled->net_count == 0) return;
  bool changed = false;
  for (int i = 0; i < 512; ++i) {
    e.evaluate_runtime_scratch();
    if (!e.install_scratch()) break;
    changed = true;
  }
  if (changed) e.advance_live_revision();
}

// Net numbers may differ; the nets they name must correspond one to one.
class NetCorrespondence {
 public:
  bool pair(uint32_t full, uint32_t ours) {
    if ((full == kNoNet) != (ours == kNoNet)) return false;
    if (full == kNoNet) return true;
    auto [f, f_new] = to_ours_.try_emplace(full, ours);
    auto [o, o_new] = to_full_.try_emplace(ours, full);
    return f->second == ours && o->second == full;
  }

 private:
  std::unordered_map<uint32_t, uint32_t> to_ours_, to_full_;
};

// The compiled boards describe the same circuit: same cells with corresponding nets,
// same devices, same ports.
void expect_same_compiled(const CompiledBoard& full, const CompiledBoard& ours, const std::string& where) {
  ASSERT_EQ(full.net_count, ours.net_count) << where;
  ASSERT_EQ(full.devices.size(), ours.devices.size()) << where;
  ASSERT_EQ(full.cells.size(), ours.cells.size()) << where;
  ASSERT_EQ(full.ports.size(), ours.ports.size()) << where;
  NetCorrespondence nets;
  for (size_t i = 0; i < full.cells.size(); ++i) {
    const auto& f = full.cells[i];
    const auto& o = ours.cells[i];
    const std::string at = where + " cell " + std::to_string(f.cell.x) + "," + std::to_string(f.cell.y);
    ASSERT_EQ(f.cell, o.cell) << at;
    EXPECT_TRUE(nets.pair(f.metal_net, o.metal_net)) << at;
    EXPECT_TRUE(nets.pair(f.bridge_net, o.bridge_net)) << at;
    EXPECT_TRUE(nets.pair(f.silicon_net, o.silicon_net)) << at;
    EXPECT_TRUE(nets.pair(f.gate_net, o.gate_net)) << at;
    ASSERT_EQ(f.device == kNoNet, o.device == kNoNet) << at;
    if (f.device != kNoNet) {
      const auto& fd = full.devices[f.device];
      const auto& od = ours.devices[o.device];
      EXPECT_EQ(fd.x, od.x) << at;
      EXPECT_EQ(fd.y, od.y) << at;
      EXPECT_EQ(fd.active, od.active) << at;
      EXPECT_TRUE(nets.pair(fd.a, od.a)) << at;
      EXPECT_TRUE(nets.pair(fd.b, od.b)) << at;
      EXPECT_TRUE(nets.pair(fd.gate, od.gate)) << at;
    }
    ASSERT_EQ(f.port == kNoNet, o.port == kNoNet) << at;
    if (f.port != kNoNet) {
      EXPECT_EQ(o.port, f.port) << at;  // both list ports in (y, x) order
    }
  }
  for (size_t p = 0; p < full.ports.size(); ++p) {
    const auto& f = full.ports[p];
    const auto& o = ours.ports[p];
    EXPECT_EQ(f.cell, o.cell) << where;
    EXPECT_EQ(f.kind, o.kind) << where;
    EXPECT_EQ(f.label, o.label) << where;
    EXPECT_EQ(f.initial_state, o.initial_state) << where;
    EXPECT_EQ(f.clock_period_ticks, o.clock_period_ticks) << where;
    EXPECT_TRUE(nets.pair(f.net, o.net)) << where;
  }
}

void expect_same_live(const ElectricalState& full, const ElectricalState& ours, const Board& board,
                      const std::string& where) {
  for (const auto& entry : board.cells()) {
    ASSERT_EQ(full.cell_live_state(entry.cell), ours.cell_live_state(entry.cell))
        << where << " cell " << entry.cell.x << "," << entry.cell.y;
  }
  EXPECT_EQ(full.live_revision, ours.live_revision) << where;
}

// One random session: edit batches, port clicks, undo and redo on a board, each
// compiled both ways and settled and ticked alike.
void run_session(uint32_t seed, Cell origin) {
  RandomEdits random(seed, origin, 72);
  sim::SimState sim;  // holds the board and its history; never settles itself
  sim::apply_commands(sim, {commands::LoadBoard{random.random_board(random.uniform(20, 120))}});
  ElectricalState full;
  ElectricalState ours;
  for (int step = 0; step < 60; ++step) {
    const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
    std::vector<sim::Command> list;
    const int action = random.uniform(0, 9);
    if (action <= 3) {
      std::vector<BoardEdit> batch;
      for (int i = random.uniform(1, 3); i > 0; --i) batch.push_back(random.random_edit());
      list.emplace_back(commands::ApplyEdits{std::move(batch)});
    } else if (action <= 6) {
      // Interact clicks: an input switched, a clock's period changed, a port relabelled.
      std::vector<BoardEdit> batch;
      for (const auto& entry : sim.board.cells()) {
        if (!entry.value.port || !random.chance(0.3)) continue;
        Port port = *entry.value.port;
        if (random.chance(0.5)) {
          port.initial_state = !port.initial_state;
        } else if (random.chance(0.5)) {
          port.clock_period_ticks = static_cast<uint32_t>(random.uniform(0, 4));
        } else {
          port.kind = static_cast<PortKind>(random.uniform(0, 3));
        }
        batch.push_back(edits::SetPort{entry.cell, port});
      }
      if (random.chance(0.2)) batch.push_back(edits::RemovePort{random.random_cell()});
      list.emplace_back(commands::ApplyEditsUnrecorded{std::move(batch)});
    } else if (action == 7) {
      list.emplace_back(commands::Undo{});
    } else if (action == 8) {
      list.emplace_back(commands::Redo{});
    } else if (random.chance(0.5)) {
      // Stopped and started again: the next compile starts afresh.
      full.reset();
      ours.reset();
    }
    sim::apply_commands(sim, std::move(list));

    const CompileOutcome expected = full.ensure_compiled_full(sim.board);
    const CompileOutcome outcome = ours.ensure_compiled(sim.board);
    ASSERT_EQ(outcome, expected) << where;
    settle_after(full, expected);
    settle_after(ours, outcome);
    ASSERT_NO_FATAL_FAILURE(expect_same_compiled(*full.compiled, *ours.compiled, where));
    ASSERT_NO_FATAL_FAILURE(expect_same_live(full, ours, sim.board, where));
    for (int t = random.uniform(0, 3); t > 0; --t) {
      full.step_once();
      ours.step_once();
      ++full.tick;
      ++ours.tick;
    }
    ASSERT_NO_FATAL_FAILURE(expect_same_live(full, ours, sim.board, where + " after ticks"));
  }
}

int seed_count() {
  const char* value = std::getenv("KELVARI_EQUIVALENCE_SEEDS");
  return value ? std::atoi(value) : 100;
}

TEST(IncrementalCompileTest, EqualsTheFullCompileOnRandomSessions) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const int seeds = seed_count();
  for (int s = 0; s < seeds; ++s) {
    const auto seed = static_cast<uint32_t>(s);
    // Around the origin (tile borders at 0 and +-32) and across the wrap of both axes.
    const Cell origin = s % 4 == 3 ? Cell{kMax - 30, kMax - 30} : Cell{-36, -20};
    ASSERT_NO_FATAL_FAILURE(run_session(seed, origin)) << "seed " << seed;
  }
}

// Outcome and levels after one batch, both ways, from a settled start.
struct Compared {
  CompileOutcome full;
  CompileOutcome ours;
};
Compared compare_boards(Board before, Board after) {
  ElectricalState full;
  ElectricalState ours;
  settle_after(full, full.ensure_compiled_full(before));
  settle_after(ours, ours.ensure_compiled(before));
  // Something structural first, so that the tiles exist before the change looked at.
  metal(before, 1000, 1000, 0);
  metal(after, 1000, 1000, 0);
  after.set_revision(before.revision() + 1);
  settle_after(full, full.ensure_compiled_full(before));
  settle_after(ours, ours.ensure_compiled(before));
  Compared compared{full.ensure_compiled_full(after), ours.ensure_compiled(after)};
  settle_after(full, compared.full);
  settle_after(ours, compared.ours);
  expect_same_compiled(*full.compiled, *ours.compiled, "after");
  expect_same_live(full, ours, after, "after");
  return compared;
}

Compared compare_after(const Board& before, const std::vector<BoardEdit>& batch) {
  Board after = before;
  for (const BoardEdit& edit : batch) EXPECT_TRUE(after.apply_edit(edit).has_value());
  return compare_boards(before, after);
}

TEST(IncrementalCompileTest, JudgesTheCircuitAsTheFullCompileDoes) {
  struct Case {
    const char* name;
    std::vector<BoardEdit> batch;
    CompileOutcome expected;
  };
  // A powered wire along y = 0 across the tile border at x = 0, an inverter above it.
  Board base;
  metal_path(base, {at(-4, 0), at(-3, 0), at(-2, 0), at(-1, 0), at(0, 0), at(1, 0), at(2, 0)});
  port(base, -4, 0, PortKind::PowerHigh, "VCC");
  port(base, 2, 0, PortKind::Output, "Q");
  const Inverter inv = p_inverter(base, -2, 5);
  metal_path(base, {inv.input, at(inv.input.x, inv.input.y + 1)});
  port(base, inv.input.x, inv.input.y + 1, PortKind::Input, "A");
  const std::vector<Case> cases = {
      {"input switched",
       {edits::SetPort{at(inv.input.x, inv.input.y + 1), Port{PortKind::Input, "A", true}}},
       CompileOutcome::Preserved},
      {"port relabelled", {edits::SetPort{at(2, 0), Port{PortKind::Output, "R"}}}, CompileOutcome::Preserved},
      {"port added on metal", {edits::SetPort{at(1, 0), Port{PortKind::Output, "S"}}}, CompileOutcome::Preserved},
      {"port removed", {edits::RemovePort{at(2, 0)}}, CompileOutcome::Preserved},
      {"one-sided bit that joins nothing",
       {edits::PaintMetalTrace{{TraceStep{at(2, 0), kNorth}}}},
       CompileOutcome::Preserved},
      {"wire cut at the tile border", {edits::EraseLayer{at(0, 0), EraseTarget::Metal, 0}}, CompileOutcome::Reset},
      {"lone dot far away", {edits::PaintMetalTrace{{TraceStep{at(40, 40), 0}}}}, CompileOutcome::Reset},
      {"two nets joined", {edits::PaintMetalTrace{path_steps({at(2, 0), at(2, 1)})}}, CompileOutcome::Reset},
  };
  for (const Case& c : cases) {
    const Compared compared = compare_after(base, c.batch);
    EXPECT_EQ(compared.full, c.expected) << c.name;
    EXPECT_EQ(compared.ours, compared.full) << c.name;
  }
}

TEST(IncrementalCompileTest, LoneChannelHalvesAreJudgedExactly) {
  // A transistor cell whose primary runs West only has one channel half that no table
  // shows; turned to run East only, whether the nets keep their numbers depends on what
  // that half now joins.
  for (bool east_neighbour : {false, true}) {
    auto board_with = [&](Connections primary) {
      Board b;
      silicon(b, SiliconKind::P, 0, 0, primary);
      silicon(b, SiliconKind::N, 0, 0, NS);
      metal(b, 0, 3, 0);
      if (east_neighbour) silicon(b, SiliconKind::P, 1, 0, kWest);
      return b;
    };
    const Compared compared = compare_boards(board_with(kWest), board_with(kEast));
    EXPECT_EQ(compared.ours, compared.full) << east_neighbour;
  }
}

TEST(IncrementalCompileTest, NetSplitOutsideTheRecompiledTiles) {
  // Two wires across the tile x = 0..31 meet only in the next tile; cutting the join
  // there splits one net whose two pieces lie in a tile that is not recompiled.
  Board b;
  std::vector<Cell> loop;
  for (int32_t x = 10; x <= 45; ++x) loop.push_back(at(x, 2));
  for (int32_t y = 3; y <= 6; ++y) loop.push_back(at(45, y));
  for (int32_t x = 44; x >= 10; --x) loop.push_back(at(x, 6));
  metal_path(b, loop);
  port(b, 10, 2, PortKind::PowerHigh, "VCC");
  const Compared compared = compare_after(b, {edits::EraseLayer{at(45, 4), EraseTarget::Metal, 0}});
  EXPECT_EQ(compared.full, CompileOutcome::Reset);
  EXPECT_EQ(compared.ours, CompileOutcome::Reset);
}

TEST(IncrementalCompileTest, PortClickKeepsEveryLevel) {
  Board b;
  const Inverter inv = p_inverter(b, 0, 0);
  metal_path(b, {inv.input, at(inv.input.x, inv.input.y + 1)});
  port(b, inv.input.x, inv.input.y + 1, PortKind::Input, "A");
  ElectricalState e;
  e.settle_if_needed(b);
  const std::vector<uint8_t> levels = e.levels;
  const uint32_t nets = e.compiled->net_count;
  ASSERT_TRUE(b.set_port(at(inv.input.x, inv.input.y + 1), Port{PortKind::Input, "A", true}).has_value());
  EXPECT_EQ(e.ensure_compiled(b), CompileOutcome::Preserved);
  EXPECT_EQ(e.levels, levels);
  EXPECT_EQ(e.compiled->net_count, nets);
  ASSERT_EQ(e.compiled->ports.size(), 2u);
  EXPECT_TRUE(e.compiled->ports[1].initial_state);
  EXPECT_EQ(e.compiled->find(at(inv.input.x, inv.input.y + 1))->port, 1u);
}

// Edits in the tile of a circuit that leave the circuit alone keep its net numbers,
// device indices and port indices, so the indexes of the event-driven step are kept
// rather than rebuilt; the steps after each edit (and after a click that follows them)
// still equal the full pass.
TEST(IncrementalCompileTest, EditsBesideACircuitKeepItsNumbers) {
  Board b;
  const Inverter inv = p_inverter(b, 0, 0);
  const Cell input_port = at(inv.input.x, inv.input.y + 1);
  metal_path(b, {inv.input, input_port});
  port(b, input_port.x, input_port.y, PortKind::Input, "A");
  ElectricalState e;
  e.settle_if_needed(b);
  std::vector<electrical::CompiledCell> circuit(e.compiled->cells.begin(), e.compiled->cells.end());

  const Cell dot = at(10, 10);  // in the circuit's tile, joined to nothing
  struct Step {
    const char* name;
    std::vector<BoardEdit> batch;
    CompileOutcome expected;
  };
  const std::vector<Step> steps = {
      {"lone dot painted", {edits::PaintMetalTrace{{TraceStep{dot, 0}}}}, CompileOutcome::Reset},
      {"lone dot erased", {edits::EraseLayer{dot, EraseTarget::Metal, 0}}, CompileOutcome::Reset},
      {"dot and input switched in one batch",
       {edits::PaintMetalTrace{{TraceStep{dot, 0}}}, edits::SetPort{input_port, Port{PortKind::Input, "A", true}}},
       CompileOutcome::Reset},
      {"input switched back",
       {edits::SetPort{input_port, Port{PortKind::Input, "A", false}}},
       CompileOutcome::Preserved},
  };
  for (const Step& step : steps) {
    for (const BoardEdit& edit : step.batch) ASSERT_TRUE(b.apply_edit(edit).has_value()) << step.name;
    b.set_revision(b.revision() + 1);
    const CompileOutcome outcome = e.ensure_compiled(b);
    EXPECT_EQ(outcome, step.expected) << step.name;
    if (outcome == CompileOutcome::Reset) e.settle_from_all_low();
    for (const electrical::CompiledCell& before : circuit) {
      const electrical::CompiledCell* now = e.compiled->find(before.cell);
      ASSERT_NE(now, nullptr) << step.name;
      EXPECT_EQ(now->metal_net, before.metal_net) << step.name;
      EXPECT_EQ(now->bridge_net, before.bridge_net) << step.name;
      EXPECT_EQ(now->silicon_net, before.silicon_net) << step.name;
      EXPECT_EQ(now->gate_net, before.gate_net) << step.name;
      EXPECT_EQ(now->device, before.device) << step.name;
      EXPECT_EQ(now->port, before.port) << step.name;
    }

    ElectricalState full;
    full.ensure_compiled_full(b);
    full.settle_from_all_low();
    full.levels = e.levels;
    full.conduction = e.conduction;
    for (int tick = 0; tick < 4; ++tick) {
      e.step_once();
      full.evaluate_runtime_scratch();
      full.install_scratch();
      for (const electrical::CompiledCell& c : circuit) {
        EXPECT_EQ(e.cell_live_state(c.cell), full.cell_live_state(c.cell)) << step.name << " tick " << tick;
      }
    }
  }
}

TEST(BoardDiffTest, ListsEveryDifferingCellInRowOrder) {
  Board before;
  metal(before, 3, 1, 0);
  metal(before, 0, 0, 0);
  metal(before, 5, -2, 0);
  Board after = before;
  metal(after, 3, 1, kEast);                                // changed
  ASSERT_TRUE(after.delete_cells({at(0, 0)}).has_value());  // removed
  metal(after, -1, 4, 0);                                   // added
  EXPECT_EQ(changed_cells(before, after), (std::vector<Cell>{at(0, 0), at(3, 1), at(-1, 4)}));
  EXPECT_TRUE(changed_cells(after, after).empty());
}

}  // namespace
}  // namespace sim_core::board::testing
