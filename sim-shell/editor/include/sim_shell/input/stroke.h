#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_shell/input/context.h"
#include "sim_vocabulary/toolbox.h"

// A stroke: one press-drag-release with a painting or erasing tool. The path of cells
// follows the pointer, becomes traces (each cell with the directions the stroke joins it
// toward) and a batch of board edits that is revalidated on every move, and is committed
// on release as one command, so a stroke is one undo step.
namespace sim_shell::input {

using sim_core::board::BoardEdit;
using sim_core::board::TraceStep;
using sim_vocabulary::toolbox::ActiveTool;

// Direction of the last step of the path.
enum class StrokeAxis : uint8_t { Horizontal = 0, Vertical = 1, Undetermined = 2 };

// The pointer must be this far past the shared edge (in world units from the last
// cell's centre) before the path steps into the next cell: an eighth of a cell of
// hysteresis, so a pointer resting on an edge does not flicker between cells.
inline constexpr float kStrokeStepMargin = 1.25f;

struct PreviewStroke {
  // The path; the first cell is the press cell and consecutive cells are 4-neighbours.
  std::vector<Cell> cells;
  // One entry per path cell, rebuilt after every path change.
  std::vector<TraceStep> traces;
  ActiveTool tool = ActiveTool::None;
  // Silicon kind for erasing silicon, port kind for erasing ports; otherwise unused.
  uint8_t tool_param = 0;
  StrokeAxis axis = StrokeAxis::Undetermined;

  // Grows, turns or shrinks the path toward the pointer at `world`.
  void extend_toward(Vec2 world);
  // Each path cell with the directions toward its neighbours on the path; bridges are
  // straightened through their cells when a board is given.
  std::vector<TraceStep> path_traces(const sim_core::board::Board* board) const;
  // The batch the stroke commits, built from `traces`.
  std::vector<BoardEdit> edits() const;
};

struct StrokeEditor {
  std::optional<PreviewStroke> stroke;
  // Whether the board accepts the stroke; true when there is none.
  bool valid = true;

  // Extends the path toward the pointer, then rebuilds the traces and revalidates.
  void update(Vec2 screen_point, const InputContext& context);
  void refresh_traces(const sim_core::board::Board* board);
  // True without a stroke or without a board.
  bool validate(const sim_core::board::Board* board) const;
  bool active() const { return stroke.has_value(); }
};

// The connections a one-cell bridge takes: a non-empty mask is kept; for an empty mask
// the bridge crosses straight metal already in the cell at right angles, and gets no
// connections over anything else.
sim_core::cell::Connections bridge_trace_connections(const sim_core::board::Board* board, Cell cell,
                                                     sim_core::cell::Connections mask);

// Bridges run straight through their cells: a mask on one axis becomes the full run
// along it; an empty mask or one on both axes is kept.
sim_core::cell::Connections straighten_bridge_connections(sim_core::cell::Connections mask);

struct InputState;

// Starts a stroke with `tool` at the cell under the screen point, replacing any stroke
// without committing it. Clears the invalid-placement marker.
void begin_stroke(InputState& input, ActiveTool tool, uint8_t tool_param, Vec2 screen_point,
                  const InputContext& context);

// Takes the stroke out and queues its batch as one recorded ApplyEdits, unless the board
// refuses it (then nothing is queued).
void finish_stroke(InputState& input, const sim_core::board::Board* board);

}  // namespace sim_shell::input
