#pragma once

#include <SDL.h>

#include "sim_shell/runtime/window_shell.h"

namespace sim_shell::platform::sdl {

// The X11 or Wayland handles behind an SDL window; Unavailable on any other window system
// (or SDL's display-less drivers). Kept in its own file: the window-system headers it needs
// define names (Window, Display, None...) that clash with ours.
runtime::NativeWindowHandles native_handles_of(SDL_Window* window);

}  // namespace sim_shell::platform::sdl
