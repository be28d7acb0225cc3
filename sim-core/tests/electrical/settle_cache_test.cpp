#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "circuits.h"
#include "electrical/evaluation_caches.h"
#include "random_boards.h"

namespace sim_core::board::testing {
namespace {

using electrical::CompileOutcome;
using electrical::ElectricalState;

// The settle from all-low as plain full passes (evaluate_runtime_scratch +
// install_scratch until nothing changes, at most 512 times): the reference.
void full_pass_settle(ElectricalState& e) {
  e.set_runtime_state(std::vector<uint8_t>(e.levels.size(), 0), std::vector<uint8_t>(e.conduction.size(), 0));
  bool changed = false;
  for (int i = 0; i < 512; ++i) {
    e.evaluate_runtime_scratch();
    if (!e.install_scratch()) break;
    changed = true;
  }
  if (changed) e.advance_live_revision();
}

::testing::AssertionResult same_levels_and_conduction(const ElectricalState& pieces, const ElectricalState& oracle) {
  if (pieces.levels != oracle.levels) return ::testing::AssertionFailure() << "levels differ";
  if (pieces.conduction != oracle.conduction) return ::testing::AssertionFailure() << "conduction differs";
  return ::testing::AssertionSuccess();
}

// Settles `b` at `tick` both ways, then runs `ticks` more steps both ways (event-driven
// steps against full passes), comparing the live state and whether live_revision moved
// after each.
void expect_settle_and_steps_agree(ElectricalState& pieces, ElectricalState& oracle, const Board& b, uint64_t tick,
                                   int ticks, const std::string& where) {
  pieces.ensure_compiled(b);
  oracle.ensure_compiled(b);
  pieces.tick = tick;
  oracle.tick = tick;
  uint64_t revision = pieces.live_revision;
  uint64_t oracle_revision = oracle.live_revision;
  auto same_revision_advance = [&] {
    const bool same = pieces.live_revision - revision == oracle.live_revision - oracle_revision;
    revision = pieces.live_revision;
    oracle_revision = oracle.live_revision;
    return same;
  };
  pieces.settle_from_all_low();
  full_pass_settle(oracle);
  ASSERT_TRUE(same_levels_and_conduction(pieces, oracle)) << where << " after the settle at tick " << tick;
  ASSERT_TRUE(same_revision_advance()) << where << " after the settle at tick " << tick;
  for (int i = 0; i < ticks; ++i) {
    ++pieces.tick;
    ++oracle.tick;
    pieces.step_once();
    oracle.evaluate_runtime_scratch();
    if (oracle.install_scratch()) oracle.advance_live_revision();
    ASSERT_TRUE(same_levels_and_conduction(pieces, oracle)) << where << " at tick " << pieces.tick;
    ASSERT_TRUE(same_revision_advance()) << where << " at tick " << pieces.tick;
  }
}

// A row of `stages` inverters from (ox, oy), each stage one cell lower than the one
// before; returns the first stage's input and the last stage's output.
Inverter inverter_chain(Board& b, int32_t ox, int32_t oy, int stages) {
  Inverter first{};
  Inverter previous{};
  for (int k = 0; k < stages; ++k) {
    const Inverter stage = p_inverter(b, ox + 4 * k, oy - k);
    if (k == 0) {
      first = stage;
    } else {
      metal_path(b, {previous.output, at(previous.output.x + 1, previous.output.y),
                     at(previous.output.x + 2, previous.output.y), stage.input});
    }
    previous = stage;
  }
  return {first.input, previous.output};
}

// A port on a metal cell just above a chain's input, wired to it.
void drive_input(Board& b, Cell input, PortKind kind, bool state, uint32_t period) {
  const Cell above = at(input.x, input.y + 1);
  metal_path(b, {input, above});
  ASSERT_TRUE(b.set_port(above, Port{kind, "", state, period}).has_value());
}

// Copies every cell of `b` `copies` times side by side, a blank column between copies.
void repeat_east(Board& b, int copies) {
  std::vector<Cell> cells;
  for (const auto& entry : b.cells()) cells.push_back(entry.cell);
  if (cells.empty()) return;
  const auto [west, east] = std::minmax_element(cells.begin(), cells.end(), [](Cell p, Cell q) { return p.x < q.x; });
  const int32_t dx = east->x - west->x + 2;
  for (int k = 1; k <= copies; ++k) {
    const EditResult result = b.apply_edit(edits::DuplicateCells{cells, k * dx, 0});
    ASSERT_TRUE(result.has_value()) << result.error().debug_string();
  }
}

// Rings that never settle, chains of one to five stages that settle after different
// numbers of steps, inputs on and off and clocks of several periods at their inputs;
// with `repeats`, every circuit is there 1 + repeats times.
Board mixed_board(int repeats) {
  Board b;
  ring_of_three(b);
  for (int stages = 1; stages <= 5; ++stages) {
    const int32_t y = 10 + 8 * stages;
    const Inverter driven_by_clock = inverter_chain(b, 0, y, stages);
    drive_input(b, driven_by_clock.input, PortKind::Clock, false, static_cast<uint32_t>(stages - 1));
    const Inverter driven_by_input = inverter_chain(b, 30, y, stages);
    drive_input(b, driven_by_input.input, PortKind::Input, stages % 2 == 0, 0);
    inverter_chain(b, 60, y, stages);  // its input floats low
  }
  repeat_east(b, repeats);
  return b;
}

TEST(SettleCacheTest, AgreesWithFullPassesAtEveryClockPhase) {
  const Board single = mixed_board(0);
  const Board tripled = mixed_board(2);
  for (uint64_t tick : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 16}) {
    ElectricalState pieces;
    ElectricalState oracle;
    expect_settle_and_steps_agree(pieces, oracle, single, tick, 24, "one copy");
    const auto one_copy = pieces.caches.get().settle_cache.last_counts();
    ElectricalState tripled_pieces;
    ElectricalState tripled_oracle;
    expect_settle_and_steps_agree(tripled_pieces, tripled_oracle, tripled, tick, 24, "three copies");
    if (::testing::Test::HasFatalFailure()) return;
    // Three times the pieces, the same forms, each stepped once.
    const auto counts = tripled_pieces.caches.get().settle_cache.last_counts();
    EXPECT_EQ(counts.pieces, 3 * one_copy.pieces) << "tick " << tick;
    EXPECT_EQ(counts.settled_pieces, one_copy.settled_pieces) << "tick " << tick;
    EXPECT_EQ(tripled_pieces.caches.get().settle_cache.form_count(), one_copy.settled_pieces) << "tick " << tick;
  }
}

// Settles through settle_if_needed after a compile that changed the circuit, with the
// forms of the circuit before it known.
TEST(SettleCacheTest, SettleAfterAnEditStepsOnlyNewForms) {
  Board b = mixed_board(2);
  ElectricalState pieces;
  ElectricalState oracle;
  pieces.settle_if_needed(b);
  oracle.ensure_compiled(b);
  full_pass_settle(oracle);
  ASSERT_TRUE(same_levels_and_conduction(pieces, oracle));
  ASSERT_EQ(pieces.live_revision, oracle.live_revision);
  const size_t forms = pieces.caches.get().settle_cache.form_count();

  // A lone metal dot adds a net in the middle of the numbering and forms no piece.
  metal(b, 50, 0, 0);
  ASSERT_EQ(pieces.ensure_compiled(b), CompileOutcome::Reset);
  pieces.settle_from_all_low();
  oracle.ensure_compiled(b);
  full_pass_settle(oracle);
  ASSERT_TRUE(same_levels_and_conduction(pieces, oracle));
  ASSERT_EQ(pieces.live_revision, oracle.live_revision);
  EXPECT_EQ(pieces.caches.get().settle_cache.last_counts().settled_pieces, 0u);
  EXPECT_EQ(pieces.caches.get().settle_cache.form_count(), forms);

  // A new circuit beside the others: only its piece is stepped.
  const Inverter added = inverter_chain(b, 0, -20, 7);
  drive_input(b, added.input, PortKind::Input, true, 0);
  expect_settle_and_steps_agree(pieces, oracle, b, pieces.tick, 12, "with a new chain");
  EXPECT_EQ(pieces.caches.get().settle_cache.last_counts().settled_pieces, 1u);
  EXPECT_EQ(pieces.caches.get().settle_cache.form_count(), forms + 1);
}

// Chains of 1 to `longest` stages with floating inputs: one form each, the revision
// given so that every such board is a new board to the compile.
Board chains_board(int longest, uint64_t revision) {
  Board b;
  for (int stages = 1; stages <= longest; ++stages) inverter_chain(b, 0, 8 * stages, stages);
  b.set_revision(revision);
  return b;
}

// Forms the current circuit no longer uses stay while they are few (a quarter of the
// stored devices, counting one per form), then all of them go.
TEST(SettleCacheTest, FormsOfCircuitsGoneAreDropped) {
  ElectricalState pieces;
  ElectricalState oracle;
  expect_settle_and_steps_agree(pieces, oracle, chains_board(8, 1), 0, 4, "chains 1 to 8");
  EXPECT_EQ(pieces.caches.get().settle_cache.form_count(), 8u);
  expect_settle_and_steps_agree(pieces, oracle, chains_board(7, 2), 0, 4, "chains 1 to 7");
  EXPECT_EQ(pieces.caches.get().settle_cache.form_count(), 8u);  // 9 of 44 unused
  expect_settle_and_steps_agree(pieces, oracle, chains_board(8, 3), 0, 4, "chains 1 to 8 again");
  EXPECT_EQ(pieces.caches.get().settle_cache.last_counts().settled_pieces, 0u);
  expect_settle_and_steps_agree(pieces, oracle, chains_board(5, 4), 0, 4, "chains 1 to 5");
  EXPECT_EQ(pieces.caches.get().settle_cache.form_count(), 5u);  // 24 of 44 unused

  Board ring;
  ring_of_three(ring);
  ring.set_revision(5);
  expect_settle_and_steps_agree(pieces, oracle, ring, 0, 4, "ring after chains");
  EXPECT_EQ(pieces.caches.get().settle_cache.form_count(), 1u);
  pieces.reset();
  EXPECT_EQ(pieces.caches.get().settle_cache.form_count(), 0u);
}

// A ring left oscillating by the settle keeps oscillating step by step afterwards, as
// after the plain settle: the devices that switched in the settle's last step are the
// ones the next step starts from.
TEST(SettleCacheTest, OscillationContinuesAfterTheSettle) {
  Board b;
  ring_of_three(b);
  ElectricalState pieces;
  ElectricalState oracle;
  expect_settle_and_steps_agree(pieces, oracle, b, 0, 30, "ring");
  EXPECT_EQ(pieces.live_revision, 31u);  // the settle, then every step changes the ring
}

int seed_count() {
  // KELVARI_EQUIVALENCE_SEEDS=100000 for a long run.
  const char* value = std::getenv("KELVARI_EQUIVALENCE_SEEDS");
  const int seeds = value != nullptr ? std::atoi(value) : 0;
  return seeds > 0 ? seeds : 150;
}

// Random boards repeated a few times (identical pieces), settled at random clock phases
// and stepped on; then random edits, each followed by a settle with the forms of the
// circuit before it known.
TEST(SettleCacheTest, AgreesWithFullPassesOnRepeatedRandomBoards) {
  const int seeds = seed_count();
  for (int seed = 1; seed <= seeds; ++seed) {
    RandomBoardMaker maker(static_cast<uint32_t>(seed), {6 + seed % 7, 25 + seed % 40});
    Board b = maker.board();
    repeat_east(b, maker.uniform(0, 3));
    ElectricalState pieces;
    ElectricalState oracle;
    const std::string where = "seed " + std::to_string(seed);
    expect_settle_and_steps_agree(pieces, oracle, b, static_cast<uint64_t>(maker.uniform(0, 12)), 10, where);
    for (int edit = 0; edit < 4 && !::testing::Test::HasFatalFailure(); ++edit) {
      if (!b.apply_edit(maker.edit(b)).has_value()) continue;
      expect_settle_and_steps_agree(pieces, oracle, b, pieces.tick, 6, where + " edit " + std::to_string(edit));
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace sim_core::board::testing
