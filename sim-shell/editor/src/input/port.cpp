/*
 * Turns clicks and hovers on the board into port placement, port clicks, probe toggles and the
 * mark on a cell where the selected tool would be refused. The entry points map a screen point to
 * a cell, read the board without changing it, and leave their results in InputState as a queued
 * command, a probe toggle, a hover or the mark. Edits are tried with batch_accepted before they
 * are queued, and the mark for a port uses the same test, so both agree while the board stays the
 * same.
 */
#include "sim_shell/input/port.h"

#include <utility>

#include "sim_shell/input/toolbox_bridge.h"
#include "sim_shell/toolbox/default_port.h"

namespace sim_shell::input {

namespace edits = sim_core::board::edits;
namespace commands = sim_core::sim::commands;
using sim_core::board::Board;
using sim_core::board::BoardCell;
using sim_core::board::Port;
using sim_core::board::TraceStep;
using sim_vocabulary::toolbox::ToolKind;

namespace {

// Null covers three cases alike: no board, nothing stored at the cell, and contents without a
// port.
const Port* port_at(const Board* board, Cell cell) {
  if (board == nullptr) return nullptr;
  const BoardCell* contents = board->get(cell);
  return contents != nullptr && contents->port ? &*contents->port : nullptr;
}

// A stored cell whose contents are empty counts as free, so being present in the board is not
// enough.
bool occupied(const Board* board, Cell cell) {
  if (board == nullptr) return false;
  const BoardCell* contents = board->get(cell);
  return contents != nullptr && !contents->empty();
}

// Moves the edit into the batch; an initializer list would copy it, because its elements are
// const.
std::vector<sim_core::board::BoardEdit> one_edit(sim_core::board::BoardEdit edit) {
  std::vector<sim_core::board::BoardEdit> batch;
  batch.push_back(std::move(edit));
  return batch;
}

bool port_tool_selected(const toolbox::ToolboxState& state) { return state.tool == ToolKind::Port; }

// Whether a single placement of the selected tool at `cell` would be refused.
bool placement_refused(const InputState& input, Cell cell, const InputContext& context) {
  const toolbox::ToolboxState& state = input.toolbox;
  if (state.mode != EditorMode::Paint || input.stroke.active()) return false;
  const Board* board = context.board;
  if (port_tool_selected(state)) {
    // Tested before the edit itself, because handle_board_release places nothing on an occupied
    // cell whatever the edit rules say, and the mark has to show the same.
    if (occupied(board, cell)) return true;
    const Port port = toolbox::default_port_for_board(board, state.port_kind);
    return !batch_accepted(board, one_edit(edits::SetPort{cell, port}));
  }
  switch (toolbox::selected_tool(state).tool) {
    case ActiveTool::PlaceVia: return !batch_accepted(board, one_edit(edits::PlaceVia{cell}));
    case ActiveTool::PaintMetalBridge: {
      // A trace of one step stands for a bridge that starts and ends in this cell; the edit
      // carries its connections, so they are worked out from the board first.
      const sim_core::cell::Connections mask = straighten_bridge_connections(bridge_trace_connections(board, cell, 0));
      return !batch_accepted(board, one_edit(edits::PaintMetalBridgeTrace{{TraceStep{cell, mask}}}));
    }
    default: return false;
  }
}

}  // namespace

bool request_probe_toggle(InputState& input, float x, float y, const InputContext& context) {
  const Cell cell = screen_to_cell(context, x, y);
  if (port_at(context.board, cell) == nullptr) return false;
  input.probe_toggles.push_back(cell);
  // The hover restarts on the probed port, as after a click that switches it.
  input.hover = GridHover{cell, 0.0f, true};
  return true;
}

std::optional<Cell> retappable_port_cell_at_screen(EditorMode mode, float x, float y, const InputContext& context) {
  if (mode != EditorMode::Interact) return std::nullopt;
  const Cell cell = screen_to_cell(context, x, y);
  if (port_at(context.board, cell) == nullptr) return std::nullopt;
  return cell;
}

// True means the release is used up, even if nothing was queued, as on an occupied cell or a
// refused port click. False leaves it to the caller.
bool handle_board_release(InputState& input, float x, float y, const InputContext& context) {
  const Cell cell = screen_to_cell(context, x, y);
  const toolbox::ToolboxState& state = input.toolbox;
  switch (state.mode) {
    case EditorMode::Erase:
    case EditorMode::Select: return false;
    case EditorMode::Paint: {
      if (!port_tool_selected(state)) return false;
      // A click on anything already there is taken, but places nothing.
      if (occupied(context.board, cell)) return true;
      auto batch = one_edit(edits::SetPort{cell, toolbox::default_port_for_board(context.board, state.port_kind)});
      // The batch is tested while it is still owned here and moved into the command only on
      // success; a refusal drops it, yet the click stays taken.
      if (batch_accepted(context.board, batch)) input.commands.emplace_back(commands::ApplyEdits{std::move(batch)});
      return true;
    }
    case EditorMode::Interact: {
      if (context.board == nullptr) return false;
      std::optional<commands::ApplyEditsUnrecorded> click = sim_core::sim::port_click_command(*context.board, cell);
      if (!click) return false;
      // Queued as ApplyEditsUnrecorded, unlike the ApplyEdits of a placed port.
      if (batch_accepted(context.board, click->edits)) input.commands.emplace_back(std::move(*click));
      input.hover = GridHover{cell, 0.0f, true};
      return true;
    }
  }
  return false;
}

void sync_invalid_place_overlay(InputState& input, float x, float y, const InputContext& context) {
  if (toolbox_contains(input, x, y, context.viewport_width, context.viewport_height)) {
    // Only the flag is cleared and the old cell stays stored, so the cell has a meaning only while
    // the flag is set.
    input.invalid_place.flag = false;
    return;
  }
  const Cell cell = screen_to_cell(context, x, y);
  input.invalid_place = InvalidPlace{placement_refused(input, cell, context), cell};
}

void sync_invalid_place_for_frame(InputState& input, std::optional<Vec2> pointer, const InputContext& context) {
  const toolbox::ToolboxState& state = input.toolbox;
  const ActiveTool tool = toolbox::selected_tool(state).tool;
  const bool single_placement_tool =
      port_tool_selected(state) || tool == ActiveTool::PaintMetalBridge || tool == ActiveTool::PlaceVia;
  if (!pointer || state.mode != EditorMode::Paint || input.stroke.active() || !single_placement_tool) {
    input.invalid_place.flag = false;
    return;
  }
  const bool press_pending =
      input.pending_press || input.port_press || input.pending_tap || input.port_touch.has_value();
  // An undecided press keeps the mark as it was, neither cleared nor worked out again, until the
  // press is resolved.
  if (press_pending) return;
  sync_invalid_place_overlay(input, pointer->x, pointer->y, context);
}

}  // namespace sim_shell::input
