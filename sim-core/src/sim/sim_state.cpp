#include "sim_core/sim/sim_state.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

#include "sim_core/log.h"

namespace sim_core::sim {

namespace {

constexpr uint64_t kMaxCounter = std::numeric_limits<uint64_t>::max();

// Saturates at the maximum, since wrapping to 0 would make a newer board look older.
uint64_t revision_above(uint64_t a, uint64_t b) {
  const uint64_t top = std::max(a, b);
  return top == kMaxCounter ? kMaxCounter : top + 1;
}

// Steps from one history stack to the other: the restored board gets a revision above
// every revision seen so far, so caches and autosave notice it.
bool step_history(SimState& sim, std::vector<HistoryEntry>& from, std::vector<HistoryEntry>& to) {
  if (from.empty()) return false;
  HistoryEntry entry = std::move(from.back());
  from.pop_back();
  // Read before entry is moved away. Undoing from revision 9 to a board saved at 5 gives that
  // board revision 10, not 5.
  const uint64_t revision = revision_above(sim.board.revision(), entry.board.revision());
  std::swap(sim.board, entry.board);
  to.push_back(std::move(entry));
  sim.board.set_revision(revision);
  return true;
}

}  // namespace

void SimState::reset_runtime() {
  sim_time = 0.0;
  running = false;
  paused = true;
  electrical.reset();
}

void SimState::tick() {
  running = true;
  electrical.settle_if_needed(board);
  sim_time += kTickSeconds;
  electrical.ensure_compiled(board);
  electrical.step_once();
  if (electrical.tick != kMaxCounter) ++electrical.tick;
}

bool apply_board_edits(SimState& sim, const std::vector<BoardEdit>& edits, bool recorded) {
  if (edits.empty()) return false;
  // The working copy shares every page with the board; the edits copy only the tiles
  // they touch, so the board itself serves as the history's "before".
  Board working = sim.board;
  for (const BoardEdit& edit : edits) {
    board::EditResult result = working.apply_edit(edit);
    if (!result) {
      log::warn("sim_core::sim", "invalid board edit batch ignored", {{"err", result.error().debug_string()}});
      return false;
    }
  }
  if (working.revision() == sim.board.revision() && working.cells() == sim.board.cells()) return false;
  if (recorded) {
    sim.undo_stack.push_back(HistoryEntry{std::move(sim.board)});
    sim.redo_stack.clear();
  }
  sim.board = std::move(working);
  return true;
}

bool apply_command(SimState& sim, Command command) {
  return std::visit(
      [&](auto& c) -> bool {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, commands::ApplyEdits>) {
          return apply_board_edits(sim, c.edits, true);
        } else if constexpr (std::is_same_v<C, commands::ApplyEditsUnrecorded>) {
          return apply_board_edits(sim, c.edits, false);
        } else if constexpr (std::is_same_v<C, commands::LoadBoard>) {
          const uint64_t revision = revision_above(c.board.revision(), sim.board.revision());
          sim.board = std::move(c.board);
          sim.board.set_revision(revision);
          sim.undo_stack.clear();
          sim.redo_stack.clear();
          sim.reset_runtime();
          return true;
        } else if constexpr (std::is_same_v<C, commands::Undo>) {
          return step_history(sim, sim.undo_stack, sim.redo_stack);
        } else if constexpr (std::is_same_v<C, commands::Redo>) {
          return step_history(sim, sim.redo_stack, sim.undo_stack);
        } else if constexpr (std::is_same_v<C, commands::SetPaused>) {
          sim.paused = c.paused;
          if (c.paused) return false;
          sim.running = true;
          return true;
        } else {
          static_assert(std::is_same_v<C, commands::Stop>);
          sim.reset_runtime();
          return true;
        }
      },
      command);
}

void settle_after_commands(SimState& sim) {
  if (!sim.paused) sim.electrical.settle_if_needed(sim.board);
}

void apply_commands(SimState& sim, std::vector<Command> commands) {
  bool changed = false;
  for (Command& command : commands) changed = apply_command(sim, std::move(command)) || changed;
  if (changed) settle_after_commands(sim);
}

}  // namespace sim_core::sim
