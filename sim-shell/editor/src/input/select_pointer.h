#pragma once

#include "sim_shell/input/input_state.h"

// The Select-mode mouse rules: marquee, move and duplicate gestures of the left button.
namespace sim_shell::input {

// Handles one cursor movement or button event in Select mode (`cursor` must be known).
// Returns true when the event was the release that ended a Select-mode press; that
// release belongs to the gesture and clicks nothing else.
bool handle_select_pointer(InputState& input, const input::window_events::CursorMoved* moved,
                           const input::window_events::MouseInput* button, const InputContext& context);

}  // namespace sim_shell::input
