#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "sim_shell/input/window_events.h"

// Turns SDL events into the application's window events. Pure: everything it needs
// about the window comes in `WindowMetrics`, so it is tested with hand-made SDL events.
namespace sim_shell::platform::sdl {

struct WindowMetrics {
  uint32_t window_id = 0;
  // Window size in SDL's window coordinates (logical units where the system scales).
  int logical_width = 0;
  int logical_height = 0;
  // Drawable size in physical pixels.
  int pixel_width = 0;
  int pixel_height = 0;
};

// What the adapter last reported, so that only changes become events.
struct ConversionState {
  uint32_t modifiers = 0;
  double scale_factor = 1.0;
  input::PhysicalSize size;
};

// Physical pixels per window coordinate (1 when the window has no size yet).
double scale_factor_of(const WindowMetrics& metrics);

input::LogicalKey logical_key(SDL_Keycode keycode);
uint32_t modifier_bits(uint16_t sdl_modifiers);
input::MouseButton mouse_button(uint8_t sdl_button);

// The window events for one SDL event (none for events of other windows or of no
// interest). SDL_QUIT (last window closed, or an interrupt signal) is a close request;
// an exposed window is a redraw request.
std::vector<input::WindowEvent> convert_event(const SDL_Event& event, const WindowMetrics& metrics,
                                              ConversionState& state);

}  // namespace sim_shell::platform::sdl
