#include "sim_shell/probes/probe_set.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim_core/sim/port_click.h"

namespace sim_shell::probes {
namespace {

using sim_core::board::Board;
using sim_core::board::Port;
using sim_core::board::PortKind;
using sim_core::board::TraceStep;
using sim_core::sim::Command;
using sim_core::sim::SimState;
namespace commands = sim_core::sim::commands;
namespace edits = sim_core::board::edits;

Port port(PortKind kind, std::string label) {
  Port p;
  p.kind = kind;
  p.label = std::move(label);
  return p;
}

// A row of `count` input ports on metal at (0, 0), (2, 0), ... labelled P0, P1, ...
Board port_row(int count) {
  Board board;
  for (int i = 0; i < count; ++i) {
    const Cell cell{2 * i, 0};
    board.paint_metal_trace(TraceStep{cell, sim_core::cell::kEast});
    std::string label = "P";
    label += std::to_string(i);
    board.set_port(cell, port(PortKind::Input, std::move(label)));
  }
  return board;
}

std::vector<Cell> cells_of(const ProbeSet& set) { return set.cells(); }

// Applies one command list the way the frame does: plan, apply, follow.
void apply_with_probes(SimState& sim, ProbeSet& set, std::vector<Command> list) {
  const FollowPlan plan = plan_follow(set, sim.board, list);
  sim_core::sim::apply_commands(sim, std::move(list));
  finish_follow(set, plan, sim.board);
}

SimState running(Board board) {
  SimState sim;
  std::vector<Command> start;
  start.emplace_back(commands::LoadBoard{std::move(board)});
  start.emplace_back(commands::SetPaused{false});
  sim_core::sim::apply_commands(sim, std::move(start));
  return sim;
}

Command recorded(sim_core::board::BoardEdit edit) { return commands::ApplyEdits{{std::move(edit)}}; }

TEST(ProbeSet, ShiftClicksAddInOrderRemoveAndStopAtEight) {
  const Board board = port_row(10);
  ProbeSet set;
  const uint64_t start = set.revision;
  EXPECT_EQ(toggle_probe(set, board, {2, 0}), ToggleOutcome::Added);
  EXPECT_EQ(toggle_probe(set, board, {0, 0}), ToggleOutcome::Added);
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{2, 0}, {0, 0}}));
  EXPECT_EQ(set.revision, start + 2);

  // A cell without a port, or with metal only, is no probe.
  EXPECT_EQ(toggle_probe(set, board, {1, 0}), ToggleOutcome::NoPort);
  EXPECT_EQ(toggle_probe(set, board, {50, 50}), ToggleOutcome::NoPort);
  EXPECT_EQ(set.revision, start + 2);

  // A second Shift+click removes; the others keep their order.
  EXPECT_EQ(toggle_probe(set, board, {2, 0}), ToggleOutcome::Removed);
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{0, 0}}));

  for (int i = 1; i < 8; ++i) EXPECT_EQ(toggle_probe(set, board, {2 * i, 0}), ToggleOutcome::Added) << i;
  ASSERT_EQ(set.probes.size(), kMaxProbes);
  const uint64_t full = set.revision;
  EXPECT_EQ(toggle_probe(set, board, {16, 0}), ToggleOutcome::Full);
  EXPECT_EQ(set.revision, full);
  EXPECT_FALSE(set.contains({16, 0}));
  // Removing still works when full, and makes room again.
  EXPECT_EQ(toggle_probe(set, board, {6, 0}), ToggleOutcome::Removed);
  EXPECT_EQ(toggle_probe(set, board, {16, 0}), ToggleOutcome::Added);
  EXPECT_EQ(set.probes.back().cell, (Cell{16, 0}));
}

TEST(ProbeSet, SetProbesKeepsPortsInOrderWithoutRepeatsUpToEight) {
  const Board board = port_row(10);
  ProbeSet set;
  const std::vector<Cell> stored = {{4, 0}, {1, 0},  {0, 0},  {4, 0},  {2, 0},  {6, 0},
                                    {8, 0}, {10, 0}, {12, 0}, {14, 0}, {16, 0}, {18, 0}};
  set_probes(set, board, stored);
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{4, 0}, {0, 0}, {2, 0}, {6, 0}, {8, 0}, {10, 0}, {12, 0}, {14, 0}}));
}

TEST(LevelHistory, KeepsTheLastTwoHundredTicksOldestFirst) {
  LevelHistory history;
  EXPECT_EQ(history.size(), 0u);
  for (size_t i = 0; i < 3; ++i) history.push(i == 1 ? 1 : 0);
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ((std::vector<uint8_t>{history.at(0), history.at(1), history.at(2)}), (std::vector<uint8_t>{0, 1, 0}));

  // Past the capacity the oldest go first: tick t is high when t is a multiple of 7.
  history.clear();
  for (size_t t = 0; t < kHistoryTicks + 45; ++t) history.push(t % 7 == 0 ? 1 : 0);
  ASSERT_EQ(history.size(), kHistoryTicks);
  for (size_t i = 0; i < kHistoryTicks; ++i) {
    const size_t t = i + 45;
    EXPECT_EQ(history.at(i), t % 7 == 0 ? 1 : 0) << i;
  }
}

TEST(ProbeSet, SamplesThePortLevelEveryTickAndClears) {
  SimState sim = running(port_row(2));
  ProbeSet set;
  toggle_probe(set, sim.board, {0, 0});
  toggle_probe(set, sim.board, {2, 0});
  sim.tick();
  sample_levels(set, sim);
  // P1 switched on: its net goes high on the next tick.
  std::vector<Command> click;
  click.emplace_back(*sim_core::sim::port_click_command(sim.board, {2, 0}));
  sim_core::sim::apply_commands(sim, std::move(click));
  sim.tick();
  sample_levels(set, sim);
  ASSERT_EQ(set.probes[1].history.size(), 2u);
  EXPECT_EQ(set.probes[0].history.at(1), 0);
  EXPECT_EQ(set.probes[1].history.at(0), 0);
  EXPECT_EQ(set.probes[1].history.at(1), 1);
  const uint64_t revision = set.revision;
  clear_histories(set);
  EXPECT_EQ(set.probes[1].history.size(), 0u);
  // The history is not what the probes file records.
  EXPECT_EQ(set.revision, revision);
}

TEST(ProbeSet, ProbesFollowTheirPortsThroughMovesOfTheSelection) {
  SimState sim = running(port_row(3));
  ProbeSet set;
  toggle_probe(set, sim.board, {0, 0});
  toggle_probe(set, sim.board, {4, 0});
  toggle_probe(set, sim.board, {2, 0});
  set.probes[0].history.push(1);

  // Two of the three move up by 3; the third stays.
  std::vector<Command> move;
  move.push_back(recorded(edits::MoveCells{{{0, 0}, {1, 0}, {2, 0}}, 0, 3}));
  const uint64_t before = set.revision;
  apply_with_probes(sim, set, std::move(move));
  ASSERT_TRUE(sim.board.get({0, 3}) && sim.board.get({0, 3})->port);
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{0, 3}, {4, 0}, {2, 3}}));
  EXPECT_GT(set.revision, before);
  // A move keeps the probe's history.
  EXPECT_EQ(set.probes[0].history.size(), 1u);

  // A move by one onto its own neighbour: each probe follows its own port.
  std::vector<Command> shift;
  shift.push_back(recorded(edits::MoveCells{{{0, 3}, {1, 3}, {2, 3}, {3, 3}}, 1, 0}));
  apply_with_probes(sim, set, std::move(shift));
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{1, 3}, {4, 0}, {3, 3}}));

  // A refused move (onto the port at (4, 0)) leaves board and probes where they were.
  const uint64_t revision = sim.board.revision();
  std::vector<Command> refused;
  refused.push_back(recorded(edits::MoveCells{{{1, 3}}, 3, -3}));
  apply_with_probes(sim, set, std::move(refused));
  EXPECT_EQ(sim.board.revision(), revision);
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{1, 3}, {4, 0}, {3, 3}}));
}

TEST(ProbeSet, ProbesGoWithTheirErasedOrDeletedPorts) {
  SimState sim = running(port_row(3));
  ProbeSet set;
  toggle_probe(set, sim.board, {0, 0});
  toggle_probe(set, sim.board, {2, 0});
  toggle_probe(set, sim.board, {4, 0});

  std::vector<Command> erase;
  erase.push_back(recorded(edits::EraseLayer{{2, 0}, sim_core::board::EraseTarget::Port, 0}));
  apply_with_probes(sim, set, std::move(erase));
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{0, 0}, {4, 0}}));

  std::vector<Command> remove;
  remove.push_back(recorded(edits::DeleteCells{{{4, 0}}}));
  apply_with_probes(sim, set, std::move(remove));
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{0, 0}}));

  // Undo brings the deleted cell back, but not its probe: only Shift+click adds one.
  std::vector<Command> undo;
  undo.emplace_back(commands::Undo{});
  apply_with_probes(sim, set, std::move(undo));
  ASSERT_TRUE(sim.board.get({4, 0}) && sim.board.get({4, 0})->port);
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{0, 0}}));

  // A port toggled in Interact mode is still the same port.
  std::vector<Command> click;
  click.emplace_back(*sim_core::sim::port_click_command(sim.board, {0, 0}));
  apply_with_probes(sim, set, std::move(click));
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{0, 0}}));

  // A board that replaces this one keeps the probes whose cells hold ports there too.
  toggle_probe(set, sim.board, {4, 0});
  drop_probes_without_port(set, port_row(1));
  EXPECT_EQ(cells_of(set), (std::vector<Cell>{{0, 0}}));
}

}  // namespace
}  // namespace sim_shell::probes
