/*
 * Tests the board generator at three levels: the size and content of its output, the consistency
 * of the drawn traces, and the behaviour of the circuits once compiled and settled. Boards are
 * made of equal tiles, so several tests first request one cell to learn the tile size. The
 * oscillators flag adds ring circuits, which never settle, so the tests that depend on rings or on
 * a stable board set it explicitly.
 */
#include "sim_core/board/generate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sim_core/board/json.h"
#include "sim_core/board/topology.h"
#include "sim_core/electrical/electrical.h"

namespace {

using namespace sim_core::board;
using namespace sim_core::cell;

// Compares contents and ignores the revision. With equal sizes a one-way lookup is enough, because
// each cell occurs once in a board.
bool same_cells(const Board& a, const Board& b) {
  if (a.size() != b.size()) return false;
  for (const auto& entry : a.cells()) {
    const BoardCell* other = b.get(entry.cell);
    if (other == nullptr || !(*other == entry.value)) return false;
  }
  return true;
}

TEST(GenerateBoard, SizeIsAtLeastTheRequestAndUnderOneTileMore) {
  EXPECT_EQ(generate_board({0, false}).size(), 0u);
  for (bool oscillators : {false, true}) {
    // Asking for a single cell yields one whole tile, so this is the tile size.
    const size_t tile = generate_board({1, oscillators}).size();
    EXPECT_GT(tile, 100u);
    for (size_t wanted : {size_t{1}, tile, tile + 1, size_t{5000}, size_t{54321}}) {
      const Board board = generate_board({wanted, oscillators});
      // Together these checks pin the size to the request rounded up to whole tiles: tile + 1
      // cells must give exactly 2 * tile.
      EXPECT_GE(board.size(), wanted) << wanted;
      EXPECT_LT(board.size(), wanted + tile) << wanted;
      EXPECT_EQ(board.size() % tile, 0u) << wanted;
      EXPECT_EQ(board.revision(), 0u);
    }
  }
}

TEST(GenerateBoard, EveryLayerAndPortKindAppears) {
  for (bool oscillators : {false, true}) {
    const Board board = generate_board({1000, oscillators});
    bool metal = false, bridge = false, via = false;
    // Indexed by the numeric value of the kinds, which therefore have to be 0 and 1 for silicon
    // and 0 to 3 for ports.
    bool primary[2] = {}, overlay[2] = {}, ports[4] = {};
    size_t rings = 0;
    for (const auto& entry : board.cells()) {
      const BoardCell& c = entry.value;
      metal = metal || c.metal;
      bridge = bridge || c.metal_overlay;
      via = via || c.via;
      if (c.silicon_primary) primary[static_cast<int>(c.silicon_primary->kind)] = true;
      if (c.silicon_overlay) overlay[static_cast<int>(c.silicon_overlay->kind)] = true;
      if (c.port) {
        ports[static_cast<int>(c.port->kind)] = true;
        // The comparison adds 1 or 0. Ring outputs are recognised by their label, so renaming it
        // in the generator breaks this count.
        rings += c.port->label == "RING";
      }
    }
    EXPECT_TRUE(metal && bridge && via);
    EXPECT_TRUE(primary[0] && primary[1] && overlay[0] && overlay[1]);
    EXPECT_TRUE(ports[0] && ports[1] && ports[2] && ports[3]);
    EXPECT_EQ(rings > 0, oscillators);
  }
}

// The circuits are drawn as strokes with the bits toward the previous and the next cell,
// so every trace bit has its partner on the neighbour: nothing is left dangling.
TEST(GenerateBoard, EveryConnectionIsMatchedByTheNeighbour) {
  const Board board = generate_board({3000, true});
  for (const auto& entry : board.cells()) {
    const BoardCell& c = entry.value;
    for (Direction d : kDirections) {
      const BoardCell* n = board.get(neighbor(entry.cell, d));
      if (board_cell_has_metal_connection(c, d)) {
        // A missing neighbour fails as well, so no trace may end in a bit that points off the
        // drawing.
        EXPECT_TRUE(n && board_cell_has_metal_connection(*n, opposite(d))) << entry.cell.x << "," << entry.cell.y;
      }
      for (SiliconKind kind : {SiliconKind::N, SiliconKind::P}) {
        if (board_cell_has_silicon_connection(c, kind, d)) {
          EXPECT_TRUE(n && board_cell_has_silicon_connection(*n, kind, opposite(d)))
              << entry.cell.x << "," << entry.cell.y;
        }
      }
    }
  }
}

TEST(GenerateBoard, RoundTripsThroughTheBoardFile) {
  const Board board = generate_board({5000, true});
  const std::string text = to_json(board);
  const auto read = from_json(text);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_TRUE(same_cells(board, *read));
  // Writing the board that was read back must reproduce the text exactly, which also covers the
  // order in which cells are written.
  EXPECT_EQ(to_json(*read), text);
}

TEST(GenerateBoard, IsDeterministic) {
  for (bool oscillators : {false, true}) {
    const Board first = generate_board({20000, oscillators});
    const Board second = generate_board({20000, oscillators});
    EXPECT_TRUE(same_cells(first, second));
  }
  // Guards against a generator that ignores the flag, which would pass the comparisons above.
  EXPECT_FALSE(same_cells(generate_board({20000, false}), generate_board({20000, true})));
}

// The tiles are working circuits, not just valid drawings. Four tiles cover every pair of
// NAND inputs (both on only in the fourth) and both input levels of the inverter chains.
TEST(GenerateBoard, CircuitsComputeAndRingsOscillate) {
  const size_t tile = generate_board({1, true}).size();
  // An exact multiple of the tile size isn't rounded up, so this gives four tiles, as the counts
  // below assume.
  const Board board = generate_board({4 * tile, true});
  sim_core::electrical::ElectricalState state;
  state.settle_if_needed(board);
  ASSERT_TRUE(state.compiled.has_value());

  // Captures the state by reference, so each call reads the current levels and can be repeated
  // after a step.
  auto outputs = [&](const std::string& label) {
    std::vector<int> levels;
    for (const auto& port : state.compiled->ports) {
      if (port.kind == PortKind::Output && port.label == label) levels.push_back(state.levels[port.net]);
    }
    return levels;
  };
  auto count_high = [](const std::vector<int>& levels) { return std::count(levels.begin(), levels.end(), 1); };

  // Eight inversions hand the driver's level through: the input chains of tiles 1 and 3
  // have their input on; the clocks are still low at tick 0.
  const auto chains = outputs("Q");
  // Eight chains in four tiles make two per tile. Two of them are high, those with their input on;
  // the clock-driven ones are still low.
  ASSERT_EQ(chains.size(), 8u);
  EXPECT_EQ(count_high(chains), 2);
  const auto nands = outputs("OUT");
  ASSERT_EQ(nands.size(), 8u);
  // A NAND output is low only when both inputs are on, so seven high outputs out of eight leave
  // exactly one gate in that state.
  EXPECT_EQ(count_high(nands), 7);

  auto rings = outputs("RING");
  ASSERT_EQ(rings.size(), 4u);
  for (int step = 0; step < 3; ++step) {
    state.step_once();
    const auto next = outputs("RING");
    // Each step is compared with the one before, so every ring has to flip on every step; a ring
    // that stalls even once fails.
    for (size_t i = 0; i < rings.size(); ++i) EXPECT_NE(next[i], rings[i]) << "ring " << i << " step " << step;
    rings = next;
  }
}

TEST(GenerateBoard, WithoutOscillatorsTheBoardSettles) {
  const Board board = generate_board({2000, false});
  sim_core::electrical::ElectricalState state;
  state.settle_if_needed(board);
  const uint64_t settled = state.live_revision;
  EXPECT_GT(settled, 0u);
  // Once settled, one more step must change nothing, and live_revision staying the same is the
  // sign of that.
  state.step_once();
  EXPECT_EQ(state.live_revision, settled);
}

}  // namespace
