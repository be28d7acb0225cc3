#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/camera/camera.h"
#include "sim_core/electrical/electrical.h"

namespace sim_core::sim {

using board::Board;
using board::BoardEdit;

// A complete board as it was before a recorded change. It shares every tile the change
// did not touch with the board after it.
struct HistoryEntry {
  Board board;
};

namespace commands {
struct ApplyEdits {
  std::vector<BoardEdit> edits;
};
// For Interact-mode toggles: applied like ApplyEdits, but leaves the history alone.
struct ApplyEditsUnrecorded {
  std::vector<BoardEdit> edits;
};
struct LoadBoard {
  Board board;
};
struct Undo {};
struct Redo {};
struct SetPaused {
  bool paused = true;
};
struct Stop {};
}  // namespace commands

using Command = std::variant<commands::ApplyEdits, commands::ApplyEditsUnrecorded, commands::LoadBoard, commands::Undo,
                             commands::Redo, commands::SetPaused, commands::Stop>;

// Simulated seconds per tick: the single-precision 0.05 widened, as the clock counts it.
inline constexpr double kTickSeconds = static_cast<double>(0.05f);

// The one owner of the user's board, its history, the camera and the electrical state.
// Starts stopped with an empty board.
struct SimState {
  electrical::ElectricalState electrical;
  std::vector<HistoryEntry> undo_stack;
  std::vector<HistoryEntry> redo_stack;
  camera::Camera camera;
  Board board;
  double sim_time = 0.0;
  bool running = false;
  bool paused = true;

  // Stops the simulation: drops the compiled board and every live level.
  void reset_runtime();
  // One fixed time step of the running simulation.
  void tick();
  electrical::CellLiveState cell_live_state(cell::Cell c) const { return electrical.cell_live_state(c); }
};

// Applies the commands in order, then settles once if any changed something and the
// simulation is not paused.
void apply_commands(SimState& sim, std::vector<Command> commands);
// One command of such a list, without the settle; reports whether it changed the board or
// the run. A caller that looks at the state between commands settles once at the end.
bool apply_command(SimState& sim, Command command);
void settle_after_commands(SimState& sim);

// Applies one batch all or nothing; reports whether the board changed. A refused batch
// is logged and dropped.
bool apply_board_edits(SimState& sim, const std::vector<BoardEdit>& edits, bool recorded);

}  // namespace sim_core::sim
