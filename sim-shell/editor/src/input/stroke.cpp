/*
 * Turns a pointer drag into a path of cells and, on release, into a batch of board edits.
 * begin_stroke seeds the path, StrokeEditor::update grows or retracts it, and finish_stroke queues
 * the batch as one ApplyEdits command if the board accepts it. Cells, traces and validity must be
 * refreshed in that order, because trace tools build their edits from the stored traces and
 * validation judges those edits.
 */
#include "sim_shell/input/stroke.h"

#include <cmath>
#include <utility>

#include "sim_shell/input/input_state.h"

namespace sim_shell::input {

namespace cell = sim_core::cell;
namespace edits = sim_core::board::edits;
using sim_core::board::Board;
using sim_core::board::EraseTarget;
using sim_core::board::SiliconKind;
using sim_core::cell::Connections;

namespace {

// The direction from `from` toward a 4-neighbour: x decides first, then y.
Connections direction_toward(Cell from, Cell to) {
  if (to.x > from.x) return cell::kEast;
  if (to.x < from.x) return cell::kWest;
  if (to.y > from.y) return cell::kNorth;
  if (to.y < from.y) return cell::kSouth;
  return 0;
}

}  // namespace

// Needs at least one cell in the path, which begin_stroke provides. A target in the same row or
// column is approached cell by cell within one call, so a fast pointer leaves no gaps: from (0,0)
// toward (3,0) the loop appends (1,0), (2,0) and then (3,0).
void PreviewStroke::extend_toward(Vec2 world) {
  const Cell target = world_to_cell(world);
  while (true) {
    const Cell last = cells.back();
    if (target == last) return;
    const bool in_line = target.x == last.x || target.y == last.y;

    bool horizontal = false;
    if (target.x == last.x) {
      horizontal = false;
    } else if (target.y == last.y) {
      horizontal = true;
    } else {
      switch (axis) {
        case StrokeAxis::Horizontal: horizontal = true; break;
        case StrokeAxis::Vertical: horizontal = false; break;
        case StrokeAxis::Undetermined:
          // With no axis yet, the larger offset from the last cell's centre wins and a tie goes
          // horizontal. Centres lie at twice the cell coordinate: from cell (2,2), centred on
          // (4,4), a pointer at (5.5,6.5) is off by 1.5 and 2.5, so the step is vertical.
          horizontal = std::fabs(world.x - 2.0f * static_cast<float>(last.x)) >=
                       std::fabs(world.y - 2.0f * static_cast<float>(last.y));
          break;
      }
    }

    Cell next = last;
    if (horizontal) {
      const float centre = 2.0f * static_cast<float>(last.x);
      const bool east = target.x > last.x;
      // The pointer must also lie kStrokeStepMargin beyond the last centre, or the path waits for
      // a later report. The negated comparison makes a NaN coordinate stop here too.
      if (east ? !(world.x >= centre + kStrokeStepMargin) : !(world.x <= centre - kStrokeStepMargin)) return;
      next = cell::neighbor(last, east ? cell::Direction::East : cell::Direction::West);
      axis = StrokeAxis::Horizontal;
    } else {
      const float centre = 2.0f * static_cast<float>(last.y);
      const bool north = target.y > last.y;
      if (north ? !(world.y >= centre + kStrokeStepMargin) : !(world.y <= centre - kStrokeStepMargin)) return;
      next = cell::neighbor(last, north ? cell::Direction::North : cell::Direction::South);
      axis = StrokeAxis::Vertical;
    }

    // Stepping back onto the previous cell retracts the path.
    if (cells.size() >= 2 && next == cells[cells.size() - 2]) {
      cells.pop_back();
    } else {
      // Just the cell before the end was compared, so a path may cross itself and hold a cell
      // twice.
      cells.push_back(next);
    }
    // A diagonal target advances one cell per pointer report, so the path turns where
    // the pointer turned rather than cutting the corner.
    if (!in_line) return;
  }
}

// Links each cell to its neighbours in the path: (0,0), (1,0), (1,1) give east, west plus north,
// and south. A one-cell path gives an empty mask.
std::vector<TraceStep> PreviewStroke::path_traces(const Board* board) const {
  std::vector<TraceStep> result;
  result.reserve(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    Connections mask = 0;
    if (i > 0) mask |= direction_toward(cells[i], cells[i - 1]);
    if (i + 1 < cells.size()) mask |= direction_toward(cells[i], cells[i + 1]);
    result.push_back(TraceStep{cells[i], mask});
  }
  // The board lookup gives a tapped bridge its direction; straightening then makes a path end run
  // through its cell.
  if (tool == ActiveTool::PaintMetalBridge && board != nullptr) {
    for (TraceStep& step : result) {
      step.connections = straighten_bridge_connections(bridge_trace_connections(board, step.cell, step.connections));
    }
  }
  return result;
}

// Metal, bridge and silicon send the whole path as one edit made from traces, so those must match
// the cells by now. Vias and erasures read the cells and make one edit per cell.
std::vector<BoardEdit> PreviewStroke::edits() const {
  std::vector<BoardEdit> batch;
  switch (tool) {
    case ActiveTool::PaintMetal: batch.emplace_back(edits::PaintMetalTrace{traces}); break;
    case ActiveTool::PaintMetalBridge: batch.emplace_back(edits::PaintMetalBridgeTrace{traces}); break;
    case ActiveTool::PaintNSilicon: batch.emplace_back(edits::PaintSiliconTrace{SiliconKind::N, traces}); break;
    case ActiveTool::PaintPSilicon: batch.emplace_back(edits::PaintSiliconTrace{SiliconKind::P, traces}); break;
    case ActiveTool::PlaceVia:
      batch.reserve(cells.size());
      for (const Cell c : cells) batch.emplace_back(edits::PlaceVia{c});
      break;
    case ActiveTool::EraseMetal:
    case ActiveTool::EraseMetalBridge:
    case ActiveTool::EraseSilicon:
    case ActiveTool::EraseVia:
    case ActiveTool::ErasePort:
      batch.reserve(cells.size());
      for (const Cell c : cells) {
        // The cast relies on the erase tools sharing their numeric values with EraseTarget, so the
        // two enums must change together.
        batch.emplace_back(edits::EraseLayer{c, static_cast<EraseTarget>(tool), tool_param});
      }
      break;
    case ActiveTool::None: break;
  }
  return batch;
}

void StrokeEditor::update(Vec2 screen_point, const InputContext& context) {
  if (!stroke) return;
  stroke->extend_toward(screen_to_world(context, screen_point.x, screen_point.y));
  refresh_traces(context.board);
  valid = validate(context.board);
}

void StrokeEditor::refresh_traces(const Board* board) {
  if (stroke) stroke->traces = stroke->path_traces(board);
}

bool StrokeEditor::validate(const Board* board) const {
  if (!stroke || board == nullptr) return true;
  return batch_accepted(board, stroke->edits());
}

Connections bridge_trace_connections(const Board* board, Cell c, Connections mask) {
  if (mask != 0) return mask;
  if (board == nullptr) return 0;
  const sim_core::board::BoardCell* contents = board->get(c);
  if (contents == nullptr || !contents->metal) return 0;
  const Connections metal = contents->metal->connections;
  if (metal == 0) return 0;
  // Metal without a north or south arm is crossed north-south, even if it has just an east arm.
  if ((metal & (cell::kNorth | cell::kSouth)) == 0) return cell::kNorth | cell::kSouth;
  if ((metal & (cell::kEast | cell::kWest)) == 0) return cell::kEast | cell::kWest;
  // Corners and junctions offer no straight run to cross.
  return 0;
}

// A lone east arm becomes east plus west, while a corner such as north plus east is kept.
Connections straighten_bridge_connections(Connections mask) {
  if (mask == 0) return mask;
  const bool horizontal = (mask & (cell::kEast | cell::kWest)) != 0;
  const bool vertical = (mask & (cell::kNorth | cell::kSouth)) != 0;
  if (horizontal && !vertical) return cell::kEast | cell::kWest;
  if (vertical && !horizontal) return cell::kNorth | cell::kSouth;
  return mask;
}

void begin_stroke(InputState& input, ActiveTool tool, uint8_t tool_param, Vec2 screen_point,
                  const InputContext& context) {
  PreviewStroke stroke;
  stroke.cells.push_back(screen_to_cell(context, screen_point.x, screen_point.y));
  stroke.tool = tool;
  stroke.tool_param = tool_param;
  input.stroke.stroke = std::move(stroke);
  input.stroke.refresh_traces(context.board);
  input.stroke.valid = input.stroke.validate(context.board);
  input.invalid_place.flag = false;
}

void finish_stroke(InputState& input, const Board* board) {
  // Taking the stroke out first ends the preview on all paths below, including a rejected batch.
  std::optional<PreviewStroke> stroke = std::exchange(input.stroke.stroke, std::nullopt);
  input.stroke.valid = true;
  if (!stroke) return;
  // Rebuilt for the board given here, since a tapped bridge takes its direction from the metal now
  // under it.
  stroke->traces = stroke->path_traces(board);
  std::vector<BoardEdit> batch = stroke->edits();
  if (batch.empty() || !batch_accepted(board, batch)) return;
  input.commands.emplace_back(sim_core::sim::commands::ApplyEdits{std::move(batch)});
}

}  // namespace sim_shell::input
