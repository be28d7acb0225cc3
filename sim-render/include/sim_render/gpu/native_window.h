#pragma once

#include <cstdint>
#include <memory>

namespace sim_render::gpu {

// The native handles of the window the renderer draws into, filled in by the shell from
// its window system, so that the renderer never depends on one.
struct NativeWindow {
  enum class Kind : uint8_t { X11 = 0, Wayland = 1 };

  Kind kind = Kind::X11;
  // X11: the Xlib Display*. Wayland: the wl_display*.
  void* display = nullptr;
  // X11: the Window id.
  uint64_t window = 0;
  // Wayland: the wl_surface*.
  void* wayland_surface = nullptr;
  // The window's inner size in physical pixels.
  uint32_t width = 0;
  uint32_t height = 0;
  // Whatever keeps the window alive; the render context holds it until its surface is gone.
  std::shared_ptr<void> owner;
};

}  // namespace sim_render::gpu
