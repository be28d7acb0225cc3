#pragma once

#include <cstdint>
#include <optional>

#include "sim_core/sim/port_click.h"
#include "sim_shell/input/input_state.h"

// Single-cell actions of a click on the board: placing a port in Paint mode, toggling
// ports in Interact mode, and the marker that shows where a single placement (port, via,
// one-cell bridge) would be refused.
namespace sim_shell::input {

using sim_vocabulary::toolbox::EditorMode;

// Interact clicks follow the one click rule that `kelvari-cli simulate --toggle` uses too.
using sim_core::sim::next_clock_period_ticks;

// In Interact mode, the cell under the point when it holds a port.
std::optional<Cell> retappable_port_cell_at_screen(EditorMode mode, float x, float y, const InputContext& context);

// The left-click action on the board; true when the click was consumed. Paint mode with
// the Port tool places a default port on a free cell; Interact mode switches an input
// port or steps a clock's period (unrecorded, so toggling never fills the undo history).
bool handle_board_release(InputState& input, float x, float y, const InputContext& context);

// Shift+click in Interact mode: asks for the port under the point to be added to, or
// removed from, the probe strip (`probe_toggles`). The port itself is not switched.
// Returns whether the cell holds a port.
bool request_probe_toggle(InputState& input, float x, float y, const InputContext& context);

// Recomputes the invalid-placement marker for the point.
void sync_invalid_place_overlay(InputState& input, float x, float y, const InputContext& context);

// The frame's refresh of the marker at the pointer: while the mode is Paint, no stroke is
// active and the Port, Metal Bridge or Via tool is selected, the marker follows the
// pointer unless a press is pending (then it keeps its state); otherwise it clears.
void sync_invalid_place_for_frame(InputState& input, std::optional<Vec2> pointer, const InputContext& context);

}  // namespace sim_shell::input
