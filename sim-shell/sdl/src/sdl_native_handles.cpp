/*
 * Translates SDL's window-system information into the runtime's handle type, giving a
 * default-constructed value when the query fails.
 */
#include "sdl_native_handles.h"

#include <SDL_syswm.h>

namespace sim_shell::platform::sdl {

runtime::NativeWindowHandles native_handles_of(SDL_Window* window) {
  using Kind = runtime::NativeWindowHandles::Kind;
  // SDL checks the version stamped here before filling the rest, so it must precede the query.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return {};
  switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11: return {Kind::X11, info.info.x11.display, static_cast<uint64_t>(info.info.x11.window), nullptr};
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    // Wayland has no numeric window id, so that field stays 0.
    case SDL_SYSWM_WAYLAND: return {Kind::Wayland, info.info.wl.display, 0, info.info.wl.surface};
#endif
    default: return {};
  }
}

}  // namespace sim_shell::platform::sdl
