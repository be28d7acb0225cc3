#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>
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

// A finger SDL reports as down. SDL numbers fingers per touch device; the editor wants
// one id per finger whatever its device, the same from touch-down to lift, so each finger
// gets an id of our own when it lands.
struct FingerDown {
  SDL_TouchID device = 0;
  SDL_FingerID finger = 0;
  uint64_t id = 0;
  // Last position in physical pixels, where a cancelled finger is reported.
  double x = 0.0;
  double y = 0.0;
};

// More fingers than any hand-held screen reports at once; further touch-downs are ignored
// until some lift, so a broken driver cannot grow the table.
inline constexpr size_t kMaxFingersDown = 20;

struct TouchTable {
  std::vector<FingerDown> down;
  uint64_t next_id = 1;
  // The touch devices SDL listed at the last check; only a device seen there can be
  // found missing later.
  std::vector<SDL_TouchID> known_devices;
};

// What the adapter last reported, so that only changes become events.
struct ConversionState {
  uint32_t modifiers = 0;
  double scale_factor = 1.0;
  input::PhysicalSize size;
  TouchTable touches;
};

// Physical pixels per window coordinate (1 when the window has no size yet).
double scale_factor_of(const WindowMetrics& metrics);

input::LogicalKey logical_key(SDL_Keycode keycode);
uint32_t modifier_bits(uint16_t sdl_modifiers);
input::MouseButton mouse_button(uint8_t sdl_button);

// The window events for one SDL event (none for events of other windows or of no
// interest). SDL_QUIT (last window closed, or an interrupt signal) is a close request;
// an exposed window is a redraw request.
//
// Fingers: positions are SDL's normalised ones scaled to the drawable's pixels. A finger
// is followed from a touch-down on our window (or on no window) to its lift wherever it
// goes; motion and lifts of fingers never seen landing are dropped, so the editor sees
// every finger start. Mouse events SDL makes up from fingers and finger events it makes
// up from the mouse are dropped: each contact reaches the editor once. SDL reports no
// cancelled touches: losing the keyboard focus cancels every finger down (the system has
// taken the gesture), and so does `cancel_fingers_of_removed_devices` for a device that
// went away.
std::vector<input::WindowEvent> convert_event(const SDL_Event& event, const WindowMetrics& metrics,
                                              ConversionState& state);

// Cancelled events for the fingers down on devices that were present at the previous
// check and are not in `present` (SDL's device list now); then remembers `present`.
// SDL 2 sends no event when a touch device goes away, so the loop asks after every round
// of events. Fingers of devices SDL never listed (events pushed by a program rather than
// read from hardware) are left alone.
std::vector<input::WindowEvent> cancel_fingers_of_removed_devices(std::span<const SDL_TouchID> present,
                                                                  ConversionState& state);

}  // namespace sim_shell::platform::sdl
