#pragma once

#include <optional>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/sim/sim_state.h"
#include "sim_shell/probes/probe_set.h"

// Probes follow the board's undo and redo: every recorded change of the board keeps where
// it took each probe, so undoing it takes the probes back and redoing it forward again.
namespace sim_shell::probes {

// Where one recorded change took the probes that were there before it: probe i went from
// before[i] to after[i], or went away with its port (absent).
struct ProbeChange {
  std::vector<Cell> before;
  std::vector<std::optional<Cell>> after;
};

// One change per entry of the board's undo and redo stacks, in step with them.
struct ProbeHistory {
  std::vector<ProbeChange> undo;
  std::vector<ProbeChange> redo;

  void clear() {
    undo.clear();
    redo.clear();
  }
};

// What one command did to the board's history.
enum class HistoryStep : uint8_t {
  None = 0,      // nothing recorded or stepped
  Recorded = 1,  // a new undo entry; the redo entries are gone
  Undone = 2,
  Redone = 3,
  Cleared = 4,  // a new board: no history at all
};

// What `command` does to the board's history when it changes something.
HistoryStep history_step_of(const sim_core::sim::Command& command);

// Where following one command (`plan`, then `finish_follow`) took the probes that were at
// `before`.
ProbeChange followed_change(std::vector<Cell> before, const FollowPlan& plan, const ProbeSet& set);

// Keeps `history` in step with the board's after one command, and moves the probes back
// (Undone) or forward again (Redone) as the stepped change took them; a probe whose port is
// not there afterwards goes, and one that went with an erased port comes back when its
// port does. `recorded` is what a Recorded change did to the probes.
void follow_history(ProbeHistory& history, ProbeSet& set, const sim_core::board::Board& board, HistoryStep step,
                    const ProbeChange& recorded);

}  // namespace sim_shell::probes
