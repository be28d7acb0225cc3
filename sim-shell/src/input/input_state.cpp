/*
 * Marks the mouse as the active source on every event it is given, and stores the cursor position
 * when that event is a move.
 */
#include "sim_shell/input/input_state.h"

namespace sim_shell::input {

void handle_kbm_window_event(InputState& input, const runtime::WindowEvent& event, const InputContext& /*context*/,
                             runtime::Instant /*now*/) {
  input.input_source = InputSource::Mouse;
  if (const auto* moved = std::get_if<runtime::window_events::CursorMoved>(&event)) {
    input.cursor = Vec2{static_cast<float>(moved->x), static_cast<float>(moved->y)};
  }
}

}  // namespace sim_shell::input
