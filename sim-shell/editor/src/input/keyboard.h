#pragma once

#include "sim_shell/input/input_state.h"

// The keyboard shortcuts of the mouse-and-keyboard handler.
namespace sim_shell::input {

// Space tracking, tools 1-5, modes B/E/V, P, R/Enter, "." (one tick while paused), undo
// and redo, duplicate, delete and Escape. Only fresh presses act (no auto-repeat); Space also acts on release.
void handle_keyboard_input(InputState& input, const input::window_events::KeyboardInput& key,
                           const InputContext& context);

}  // namespace sim_shell::input
