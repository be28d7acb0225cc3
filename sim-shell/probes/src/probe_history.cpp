#include "sim_shell/probes/probe_history.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace sim_shell::probes {
namespace {

// Moves every probe found at a cell of `from` to the matching cell of `to` (all at once,
// not one after another), and removes those that `to` sends nowhere.
void remap(ProbeSet& set, const std::vector<std::optional<Cell>>& from, const std::vector<std::optional<Cell>>& to) {
  std::vector<Probe> kept;
  kept.reserve(set.probes.size());
  for (Probe& probe : set.probes) {
    const auto found = std::find(from.begin(), from.end(), std::optional<Cell>(probe.cell));
    if (found == from.end()) {
      kept.push_back(std::move(probe));
      continue;
    }
    const std::optional<Cell>& destination = to[static_cast<size_t>(found - from.begin())];
    if (!destination) continue;
    probe.cell = *destination;
    kept.push_back(std::move(probe));
  }
  set.probes = std::move(kept);
}

std::vector<std::optional<Cell>> as_optional(const std::vector<Cell>& cells) { return {cells.begin(), cells.end()}; }

void step_back(ProbeSet& set, const ProbeChange& change) {
  remap(set, change.after, as_optional(change.before));
  // Probes that went with their port come back with it, where they were.
  for (size_t i = 0; i < change.before.size(); ++i) {
    if (change.after[i] || set.contains(change.before[i]) || set.probes.size() >= kMaxProbes) continue;
    set.probes.push_back(Probe{change.before[i], {}});
  }
}

void step_forward(ProbeSet& set, const ProbeChange& change) { remap(set, as_optional(change.before), change.after); }

// Takes the newest change of `from` through `apply` onto `to`, as the board steps through
// its history; false when there is none.
template <typename Apply>
bool step_through(std::vector<ProbeChange>& from, std::vector<ProbeChange>& to, Apply apply) {
  if (from.empty()) return false;
  ProbeChange change = std::move(from.back());
  from.pop_back();
  apply(change);
  to.push_back(std::move(change));
  return true;
}

// Two probes cannot watch one cell: the first keeps it.
void drop_repeats(ProbeSet& set) {
  std::vector<Probe> kept;
  kept.reserve(set.probes.size());
  for (Probe& probe : set.probes) {
    const bool seen = std::any_of(kept.begin(), kept.end(), [&](const Probe& p) { return p.cell == probe.cell; });
    if (!seen) kept.push_back(std::move(probe));
  }
  set.probes = std::move(kept);
}

}  // namespace

HistoryStep history_step_of(const sim_core::sim::Command& command) {
  namespace commands = sim_core::sim::commands;
  if (std::holds_alternative<commands::ApplyEdits>(command)) return HistoryStep::Recorded;
  if (std::holds_alternative<commands::Undo>(command)) return HistoryStep::Undone;
  if (std::holds_alternative<commands::Redo>(command)) return HistoryStep::Redone;
  if (std::holds_alternative<commands::LoadBoard>(command)) return HistoryStep::Cleared;
  return HistoryStep::None;
}

ProbeChange followed_change(std::vector<Cell> before, const FollowPlan& plan, const ProbeSet& set) {
  ProbeChange change;
  change.after.assign(before.size(), std::nullopt);
  // Following keeps the probes in order and only moves or removes them: probe i of
  // `before` is the next one of `set` when that one is where probe i was or was led to.
  size_t next = 0;
  for (size_t i = 0; i < before.size() && next < set.probes.size(); ++i) {
    const Cell now = set.probes[next].cell;
    const bool led_there = i < plan.destinations.size() && now == plan.destinations[i];
    if (now == before[i] || led_there) {
      change.after[i] = now;
      ++next;
    }
  }
  change.before = std::move(before);
  return change;
}

void follow_history(ProbeHistory& history, ProbeSet& set, const sim_core::board::Board& board, HistoryStep step,
                    const ProbeChange& recorded) {
  const std::vector<Cell> cells_before = set.cells();
  switch (step) {
    case HistoryStep::None: return;
    case HistoryStep::Cleared: history.clear(); return;
    case HistoryStep::Recorded:
      history.undo.push_back(recorded);
      history.redo.clear();
      return;
    case HistoryStep::Undone:
      if (!step_through(history.undo, history.redo, [&](const ProbeChange& change) { step_back(set, change); })) return;
      break;
    case HistoryStep::Redone:
      if (!step_through(history.redo, history.undo, [&](const ProbeChange& change) { step_forward(set, change); })) {
        return;
      }
      break;
  }
  drop_repeats(set);
  drop_probes_without_port(set, board);
  if (set.cells() != cells_before) ++set.revision;
}

}  // namespace sim_shell::probes
