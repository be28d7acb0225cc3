#pragma once

#include "sim_shell/input/input_state.h"

// The pointer shape for the mouse.
namespace sim_shell::input {

// Shape over the board (the pointer over no toolbox element): Crosshair where Paint
// would place (NotAllowed on the refused-placement marker), Crosshair where Erase would
// remove something, Move over selected cells, Pointer over ports in Interact mode.
UiCursor grid_cursor_at_screen(const InputState& input, float x, float y, const InputContext& context);

// Shape for the mouse pointer: Grabbing while a pan or a selection move is dragged, Grab
// while Space is held; otherwise Pointer on toolbox items (with a menu or picker open:
// on it or on a bar item, Default elsewhere) and the board's shape elsewhere. Default
// without a known cursor.
UiCursor mouse_cursor_shape(const InputState& input, const InputContext& context);

}  // namespace sim_shell::input
