/*
 * Keeps an ordered list of watched cells, each with a ring of recent port levels, and a revision
 * that rises when the list of cells changes. Cells enter through a toggle or as a whole list, and
 * both ways admit only cells that hold a port, without repeats, up to kMaxProbes. To keep probes
 * on ports that move, plan_follow must run on the board before the commands are applied and
 * finish_follow on the same set afterwards, because plan entries and probes are matched by index.
 * Sampling and clearing levels leave the revision alone.
 */
#include "sim_shell/probes/probe_set.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace sim_shell::probes {
namespace {

using sim_core::board::Board;
using sim_core::board::Port;

// Null covers both a cell the board does not have and a cell without a port. The result points
// into the board's cell, so copy the port if it must outlast a change to the board.
const Port* port_at(const Board& board, Cell cell) {
  const sim_core::board::BoardCell* contents = board.get(cell);
  return contents != nullptr && contents->port ? &*contents->port : nullptr;
}

// A moved port keeps its kind and label; its state or clock period may change in the
// same frame (a click), so those are not compared.
bool same_port(const Port& a, const Port& b) { return a.kind == b.kind && a.label == b.label; }

// Call this only after the cells really changed: a higher revision counts as something new to
// save.
void moved(ProbeSet& set) { ++set.revision; }

// Moves, turns and mirrors carry their cells' ports along.
bool relocates_cells(const sim_core::board::BoardEdit& edit) {
  return std::holds_alternative<sim_core::board::edits::MoveCells>(edit) ||
         std::holds_alternative<sim_core::board::edits::RotateCells>(edit) ||
         std::holds_alternative<sim_core::board::edits::MirrorCells>(edit);
}

// Null for other commands, such as undo or loading a board: probes do not follow those. The list
// still belongs to the command.
const std::vector<sim_core::board::BoardEdit>* edits_of(const sim_core::sim::Command& command) {
  if (const auto* recorded = std::get_if<sim_core::sim::commands::ApplyEdits>(&command)) return &recorded->edits;
  if (const auto* unrecorded = std::get_if<sim_core::sim::commands::ApplyEditsUnrecorded>(&command)) {
    return &unrecorded->edits;
  }
  return nullptr;
}

}  // namespace

// Once the ring is full, next_ is also the slot of the oldest level, so each push overwrites that
// one.
void LevelHistory::push(uint8_t level) {
  levels_[next_] = level;
  next_ = (next_ + 1) % kHistoryTicks;
  size_ = std::min(size_ + 1, kHistoryTicks);
}

// Needs i < size(). Adding kHistoryTicks before subtracting keeps the unsigned sum from going
// below zero: with 200 slots, next_ 1 and size_ 3, level 0 is in slot 198.
uint8_t LevelHistory::at(size_t i) const {
  // The oldest kept level sits `size_` slots before the next free one.
  return levels_[(next_ + kHistoryTicks - size_ + i) % kHistoryTicks];
}

bool ProbeSet::contains(Cell cell) const {
  return std::any_of(probes.begin(), probes.end(), [&](const Probe& p) { return p.cell == cell; });
}

std::vector<Cell> ProbeSet::cells() const {
  std::vector<Cell> result;
  result.reserve(probes.size());
  for (const Probe& probe : probes) result.push_back(probe.cell);
  return result;
}

// Removal comes first, so it works on a full set and on a cell whose port is gone. A cell without
// a port gives NoPort even when the set is full.
ToggleOutcome toggle_probe(ProbeSet& set, const Board& board, Cell cell) {
  const auto found = std::find_if(set.probes.begin(), set.probes.end(), [&](const Probe& p) { return p.cell == cell; });
  if (found != set.probes.end()) {
    set.probes.erase(found);
    moved(set);
    return ToggleOutcome::Removed;
  }
  if (port_at(board, cell) == nullptr) return ToggleOutcome::NoPort;
  if (set.probes.size() >= kMaxProbes) return ToggleOutcome::Full;
  set.probes.push_back(Probe{cell, {}});
  moved(set);
  return ToggleOutcome::Added;
}

// Replaces the whole list, so every history starts empty, also for cells that were probed before.
void set_probes(ProbeSet& set, const Board& board, std::span<const Cell> cells) {
  const std::vector<Cell> before = set.cells();
  set.probes.clear();
  for (const Cell cell : cells) {
    if (set.probes.size() >= kMaxProbes) break;
    // Skipped cells do not count towards the limit; later cells can still fill the set.
    if (port_at(board, cell) == nullptr || set.contains(cell)) continue;
    set.probes.push_back(Probe{cell, {}});
  }
  // The same probes again are nothing new to save.
  if (set.cells() != before) moved(set);
}

void drop_probes_without_port(ProbeSet& set, const Board& board) {
  const size_t before = set.probes.size();
  std::erase_if(set.probes, [&](const Probe& p) { return port_at(board, p.cell) == nullptr; });
  if (set.probes.size() != before) moved(set);
}

void sample_levels(ProbeSet& set, const sim_core::sim::SimState& sim) {
  for (Probe& probe : set.probes) probe.history.push(sim.cell_live_state(probe.cell).port);
}

void clear_histories(ProbeSet& set) {
  for (Probe& probe : set.probes) probe.history.clear();
}

// Entry i of both plan lists belongs to probe i. Changing the probes between this call and
// finish_follow would pair them with the wrong ports.
FollowPlan plan_follow(const ProbeSet& set, const Board& board, std::span<const sim_core::sim::Command> commands) {
  FollowPlan plan;
  plan.revision_before = board.revision();
  const bool any_move = std::any_of(commands.begin(), commands.end(), [](const sim_core::sim::Command& command) {
    const std::vector<sim_core::board::BoardEdit>* edits = edits_of(command);
    return edits != nullptr && std::any_of(edits->begin(), edits->end(), [](const sim_core::board::BoardEdit& edit) {
             return relocates_cells(edit);
           });
  });
  // Most frames move nothing: their plan stays empty.
  if (!any_move) return plan;
  for (const Probe& probe : set.probes) {
    Cell destination = probe.cell;
    for (const sim_core::sim::Command& command : commands) {
      const std::vector<sim_core::board::BoardEdit>* edits = edits_of(command);
      if (edits == nullptr) continue;
      for (const sim_core::board::BoardEdit& edit : *edits) {
        // Each edit starts from where the previous one left the cell: moves by (0, 3) and then (1,
        // 0) take (0, 0) to (1, 3).
        if (const auto moved = sim_core::board::relocated_cell(board, edit, destination)) destination = *moved;
      }
    }
    const Port* port = port_at(board, probe.cell);
    plan.destinations.push_back(destination);
    // The port is copied because the commands may change the board before it is compared. A
    // default port keeps the indexes aligned when the cell has none.
    plan.ports.push_back(port != nullptr ? *port : Port{});
  }
  return plan;
}

void finish_follow(ProbeSet& set, const FollowPlan& plan, const Board& board) {
  // Nothing applied: a refused move leaves every probe where it was.
  if (board.revision() == plan.revision_before) return;
  bool changed = false;
  // An empty plan moves no probe, but the steps after the loop still run, so a probe goes when its
  // port is erased.
  for (size_t i = 0; i < plan.destinations.size() && i < set.probes.size(); ++i) {
    Probe& probe = set.probes[i];
    const Cell destination = plan.destinations[i];
    if (destination == probe.cell) continue;
    const Port* arrived = port_at(board, destination);
    if (arrived == nullptr || !same_port(*arrived, plan.ports[i])) continue;
    probe.cell = destination;
    changed = true;
  }
  if (changed) moved(set);
  // Two probes cannot watch one cell: the first keeps it.
  for (size_t i = 0; i < set.probes.size(); ++i) {
    // Counting down means an erase shifts only probes already checked. With three probes and i at
    // 0, j is 2 and then 1.
    for (size_t j = set.probes.size(); j-- > i + 1;) {
      if (set.probes[j].cell == set.probes[i].cell) {
        set.probes.erase(set.probes.begin() + static_cast<std::ptrdiff_t>(j));
        moved(set);
      }
    }
  }
  // This must come after the probes have moved: a moved port leaves its old cell empty, and its
  // probe would be dropped.
  drop_probes_without_port(set, board);
}

}  // namespace sim_shell::probes
