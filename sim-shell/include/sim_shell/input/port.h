#pragma once

#include <cstdint>
#include <optional>

#include "sim_shell/input/input_state.h"

// Single-cell actions of a click on the board: placing a port in Paint mode, toggling
// ports in Interact mode, and the marker that shows where a single placement (port, via,
// one-cell bridge) would be refused.
namespace sim_shell::input {

using sim_core::toolbox::EditorMode;

// Clock period after an Interact click: 0 -> 8, 1..4 -> 16, 5..8 -> 4, 9 and above -> 8,
// so the usual cycle is 16 -> 8 -> 4 -> 16.
uint32_t next_clock_period_ticks(uint32_t period);

// In Interact mode, the cell under the point when it holds a port.
std::optional<Cell> retappable_port_cell_at_screen(EditorMode mode, float x, float y, const InputContext& context);

// The left-click action on the board; true when the click was consumed. Paint mode with
// the Port tool places a default port on a free cell; Interact mode switches an input
// port or steps a clock's period (unrecorded, so toggling never fills the undo history).
bool handle_board_release(InputState& input, float x, float y, const InputContext& context);

// Recomputes the invalid-placement marker for the point.
void sync_invalid_place_overlay(InputState& input, float x, float y, const InputContext& context);

// The frame's refresh of the marker at the pointer: while the mode is Paint, no stroke is
// active and the Port, Metal Bridge or Via tool is selected, the marker follows the
// pointer unless a press is pending (then it keeps its state); otherwise it clears.
void sync_invalid_place_for_frame(InputState& input, std::optional<Vec2> pointer, const InputContext& context);

}  // namespace sim_shell::input
