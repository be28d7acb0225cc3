/*
 * Drives a SimState through batches of commands and through ticks, then checks the board, the undo
 * and redo stacks, the revision numbers and the electrical levels left behind. The command tests
 * cover how an edit batch is refused, recorded, undone or applied unrecorded, and how loading and
 * unpausing affect the compiled circuit. The tick tests start from a board that is already loaded
 * and unpaused, so the settle has run before the first tick. Order inside a command list matters
 * throughout, since later commands act on the state the earlier ones left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../electrical/circuits.h"
#include "sim_core/board/board_diff.h"
#include "sim_core/board/generate.h"
#include "sim_core/log.h"
#include "sim_core/sim/sim_state.h"

namespace sim_core::board::testing {
namespace {

using namespace sim_core::sim;

// Captures what the library logs while a test runs.
class LogCapture {
 public:
  LogCapture() {
    // The sink holds a pointer to this object, so the capture must stay at one address while it is
    // installed. The destructor puts the previous sink back before the lines it writes to are
    // destroyed.
    previous_ = log::set_sink([this](const log::Record& r) {
      std::string line =
          std::string(log::level_name(r.level)) + " " + std::string(r.target) + " " + std::string(r.message);
      for (const auto& f : r.fields) line += " " + f.name + "=" + f.value;
      lines.push_back(line);
    });
  }
  ~LogCapture() { log::set_sink(std::move(previous_)); }
  std::vector<std::string> lines;

 private:
  log::Sink previous_;
};

edits::PaintMetalTrace paint(int32_t x, int32_t y, Connections c) { return {{{at(x, y), c}}}; }

// The load has to come first: loading a board leaves the simulation stopped, so unpausing before
// it would be undone.
SimState running_on(Board board) {
  SimState sim;
  apply_commands(sim, {commands::LoadBoard{std::move(board)}, commands::SetPaused{false}});
  return sim;
}

TEST(ApplyCommandsTest, RefusedBatchChangesNothingAndWarnsOnce) {
  SimState sim;
  apply_commands(sim, {commands::ApplyEdits{{paint(0, 0, kEast)}}});
  const uint64_t revision = sim.board.revision();
  // Installed after the accepted batch, so the count of one line below belongs to the refused
  // batch alone.
  LogCapture log;
  // The paint is valid on its own and comes before the refused via, so an absent cell at (1, 1)
  // shows that the batch is applied whole or not at all.
  apply_commands(sim, {commands::ApplyEdits{{paint(1, 1, kEast), edits::PlaceVia{at(1, 1)}}}});
  EXPECT_EQ(sim.board.revision(), revision);
  EXPECT_EQ(sim.board.get({1, 1}), nullptr);
  EXPECT_EQ(sim.undo_stack.size(), 1u);
  EXPECT_TRUE(sim.redo_stack.empty());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "WARN sim_core::sim invalid board edit batch ignored err=InvalidVia { cell: Cell { x: 1, y: 1 } }");
}

TEST(ApplyCommandsTest, NoOpBatchRecordsNothing) {
  SimState sim;
  apply_commands(
      sim, {commands::ApplyEdits{{paint(0, 0, kEast)}}, commands::ApplyEdits{{paint(0, 0, kNorth)}}, commands::Undo{}});
  ASSERT_EQ(sim.redo_stack.size(), 1u);
  // After the undo the cell still has its east bit, so painting east again changes nothing. If
  // this or the empty batch were recorded, the undo stack would hold 2 entries.
  apply_commands(sim, {commands::ApplyEdits{{paint(0, 0, kEast)}}, commands::ApplyEdits{}});
  EXPECT_EQ(sim.undo_stack.size(), 1u);
  EXPECT_EQ(sim.redo_stack.size(), 1u);
}

TEST(ApplyCommandsTest, UndoRedoAndRevisions) {
  SimState sim;
  apply_commands(sim, {commands::ApplyEdits{{paint(0, 0, kEast)}}});
  const Board after_first = sim.board;
  apply_commands(sim, {commands::ApplyEdits{{paint(1, 0, kWest)}}});
  const uint64_t after_second = sim.board.revision();
  apply_commands(sim, {commands::Undo{}, commands::Undo{}, commands::Redo{}});
  // Undo and redo bring back contents but not revision numbers: each of the three steps raises the
  // revision by one, so a number already used is not given to a different board.
  EXPECT_EQ(sim.board.revision(), after_second + 3);
  EXPECT_EQ(sim.board.size(), after_first.size());
  EXPECT_EQ(*sim.board.get({0, 0}), *after_first.get({0, 0}));
  EXPECT_EQ(sim.undo_stack.size(), 1u);
  EXPECT_EQ(sim.redo_stack.size(), 1u);
  // Nothing to undo or redo past the ends.
  apply_commands(sim, {commands::Undo{}, commands::Undo{}, commands::Undo{}});
  EXPECT_EQ(sim.board.size(), 0u);
  EXPECT_EQ(sim.redo_stack.size(), 2u);
}

TEST(ApplyCommandsTest, UnrecordedEditsKeepTheRedoEntry) {
  SimState sim;
  apply_commands(
      sim, {commands::ApplyEdits{{paint(0, 0, kEast)}}, commands::ApplyEdits{{paint(1, 0, kWest)}}, commands::Undo{}});
  apply_commands(sim, {commands::ApplyEditsUnrecorded{{edits::SetPort{at(5, 5), Port{PortKind::Input, "A", true}}}}});
  EXPECT_EQ(sim.redo_stack.size(), 1u);
  EXPECT_EQ(sim.undo_stack.size(), 1u);
  EXPECT_NE(sim.board.get({5, 5}), nullptr);
}

TEST(ApplyCommandsTest, LoadBoardRaisesRevisionAndStops) {
  SimState sim;
  sim.board.set_revision(7);
  apply_commands(sim, {commands::ApplyEdits{{paint(0, 0, kEast)}}, commands::SetPaused{false}});
  ASSERT_TRUE(sim.running);
  Board loaded;
  metal(loaded, 3, 3, 0);
  loaded.set_revision(100);
  apply_commands(sim, {commands::LoadBoard{loaded}});
  // One above the loaded board's 100; the simulation's own count, which started from 7, is lower
  // and does not decide the result.
  EXPECT_EQ(sim.board.revision(), 101u);
  EXPECT_TRUE(sim.undo_stack.empty());
  EXPECT_TRUE(sim.redo_stack.empty());
  EXPECT_FALSE(sim.running);
  EXPECT_TRUE(sim.paused);
  EXPECT_FALSE(sim.electrical.compiled);
}

TEST(ApplyCommandsTest, StartingCompilesAndSettlesButPausedEditsDoNot) {
  Board b;
  port(b, 0, 0, PortKind::PowerHigh, "VCC");
  metal(b, 0, 0, kEast);
  SimState sim;
  apply_commands(sim, {commands::LoadBoard{b}});
  EXPECT_FALSE(sim.electrical.compiled);
  apply_commands(sim, {commands::SetPaused{false}});
  EXPECT_TRUE(sim.running);
  EXPECT_FALSE(sim.paused);
  // The level is already high without a tick, because unpausing compiles the board and settles it.
  EXPECT_EQ(sim.cell_live_state({0, 0}).metal, 1);

  apply_commands(sim, {commands::SetPaused{true}, commands::ApplyEdits{{paint(1, 0, kWest)}}});
  // The new cell joins the powered one on the board, but the compiled circuit is still that of the
  // earlier revision. The cell therefore reads 0 until unpausing compiles again.
  EXPECT_NE(sim.electrical.compiled_revision, sim.board.revision());
  EXPECT_EQ(sim.cell_live_state({1, 0}).metal, 0);
  apply_commands(sim, {commands::SetPaused{false}});
  EXPECT_EQ(sim.cell_live_state({1, 0}).metal, 1);
}

// Recorded edits on a big board: each history entry reads as the complete board before
// its edit, holds little of its own, and undoing and redoing everything walks back and
// forth through exactly those boards.
TEST(ApplyCommandsTest, HistoryEntriesShareTheTilesTheyHaveInCommon) {
  SimState sim;
  apply_commands(sim, {commands::LoadBoard{generate_board({100'000, false})}});
  std::vector<Cell> dots;
  // The dots run from (-5, -3) to (-1448, -432), 37 columns and 11 rows apart. Painted without
  // connection bits, each edit changes exactly one cell.
  for (int32_t i = 0; i < 40; ++i) dots.push_back(at(-5 - i * 37, -3 - i * 11));
  for (Cell dot : dots) apply_commands(sim, {commands::ApplyEdits{{paint(dot.x, dot.y, 0)}}});
  ASSERT_EQ(sim.undo_stack.size(), dots.size());

  size_t history_bytes = 0;
  for (size_t i = 0; i < dots.size(); ++i) {
    const Board& before = sim.undo_stack[i].board;
    // Entry i is the board before edit i, so the board after it is the next entry, or the live
    // board for the last edit.
    const Board& after = i + 1 < dots.size() ? sim.undo_stack[i + 1].board : sim.board;
    EXPECT_EQ(changed_cells(before, after), std::vector<Cell>{dots[i]});
    history_bytes += before.memory_bytes_beyond(after);
  }
  // All 40 entries together must own less than a twentieth of the board's memory, where full
  // copies would take about 40 times the board.
  EXPECT_LT(history_bytes * 20, sim.board.memory_bytes());

  const Board final_board = sim.board;
  for (size_t i = 0; i < dots.size(); ++i) apply_commands(sim, {commands::Undo{}});
  EXPECT_TRUE(changed_cells(sim.board, generate_board({100'000, false})).empty());
  for (size_t i = 0; i < dots.size(); ++i) apply_commands(sim, {commands::Redo{}});
  EXPECT_TRUE(changed_cells(sim.board, final_board).empty());
  EXPECT_EQ(sim.board.size(), final_board.size());
}

TEST(TickTest, EmptyBoardAdvancesTimeOnly) {
  SimState sim = running_on(Board{});
  sim.tick();
  sim.tick();
  EXPECT_EQ(sim.electrical.tick, 2u);
  // The time step is the float 0.05 widened to double, which differs from the double 0.05 by more
  // than this comparison tolerates.
  EXPECT_DOUBLE_EQ(sim.sim_time, 2 * static_cast<double>(0.05f));
  EXPECT_EQ(sim.electrical.live_revision, 0u);
  EXPECT_TRUE(sim.electrical.compiled);
}

TEST(TickTest, StopRestartsTheClocksInTheLowPhase) {
  Board b;
  ASSERT_TRUE(b.set_port({0, 0}, Port{PortKind::Clock, "CLK", false, 2}).has_value());
  metal(b, 0, 0, 0);
  SimState sim = running_on(b);
  std::vector<uint8_t> seen;
  for (int i = 0; i < 5; ++i) {
    sim.tick();
    seen.push_back(sim.cell_live_state({0, 0}).port);
  }
  // With a period of 2 the nth tick shows the phase (n - 1) / 2, rounded down: 0, 0, 1, 1, 2. Odd
  // phases are high.
  EXPECT_EQ(seen, (std::vector<uint8_t>{0, 0, 1, 1, 0}));
  apply_commands(sim, {commands::Stop{}, commands::SetPaused{false}});
  EXPECT_EQ(sim.electrical.tick, 0u);
  EXPECT_EQ(sim.sim_time, 0.0);
  sim.tick();
  EXPECT_EQ(sim.cell_live_state({0, 0}).port, 0);
}

TEST(TickTest, ToggleTravelsOneStagePerTick) {
  Board b;
  const Inverter first = p_inverter(b, 0, 0);
  const Inverter second = p_inverter(b, 4, -1);
  // Joins the first output to the second input, which sits one row lower. With the input port low,
  // the first output is high and the second low.
  metal_path(b, {first.output, at(4, 0), at(5, 0), second.input});
  const Cell input_port = at(first.input.x, first.input.y + 1);
  metal_path(b, {first.input, input_port});
  port(b, input_port.x, input_port.y, PortKind::Input, "A");
  SimState sim = running_on(b);
  ASSERT_EQ(metal_level(sim.electrical, second.output.x, second.output.y), 0);

  // Changing the port's state in a running simulation must keep the present levels. A new settle
  // from all low would jump to the final state and hide the delay of each stage.
  apply_commands(sim, {commands::ApplyEditsUnrecorded{{edits::SetPort{input_port, Port{PortKind::Input, "A", true}}}}});
  EXPECT_EQ(metal_level(sim.electrical, first.output.x, first.output.y), 1);  // kept: nothing moved yet
  sim.tick();  // the input net rises, the first P channel switches off
  EXPECT_EQ(metal_level(sim.electrical, first.output.x, first.output.y), 1);
  sim.tick();  // the first output falls
  EXPECT_EQ(metal_level(sim.electrical, first.output.x, first.output.y), 0);
  EXPECT_EQ(metal_level(sim.electrical, second.output.x, second.output.y), 0);
  sim.tick();  // the second channel switched on with the last step: its output rises
  EXPECT_EQ(metal_level(sim.electrical, second.output.x, second.output.y), 1);
}

}  // namespace
}  // namespace sim_core::board::testing
