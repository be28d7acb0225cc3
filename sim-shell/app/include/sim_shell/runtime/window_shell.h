#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sim_core/expected.h"
#include "sim_core/rect.h"
#include "sim_shell/icon_rasterize.h"
#include "sim_shell/input/ui_cursor_type.h"
#include "sim_shell/input/window_events.h"
#include "sim_shell/runtime/user_events.h"

// The window system as the application sees it: a window, the running event loop's
// controls, and a proxy that posts events into the loop from any thread. The platform
// adapter implements these; tests use fakes.
namespace sim_shell::runtime {

struct WindowAttributes {
  std::string title;
  // Inner size in logical (scale-independent) units.
  uint32_t logical_width = 0;
  uint32_t logical_height = 0;
  bool maximized = false;
  // Straight-alpha RGBA; a rejected icon leaves the window without one.
  std::optional<icon_rasterize::WindowIcon> icon;
};

// The window system's own handles of a window, from which the renderer builds its surface.
struct NativeWindowHandles {
  enum class Kind : uint8_t { Unavailable = 0, X11 = 1, Wayland = 2 };
  Kind kind = Kind::Unavailable;
  // X11: the Xlib Display*. Wayland: the wl_display*.
  void* display = nullptr;
  // X11: the Window id.
  uint64_t window = 0;
  // Wayland: the wl_surface*.
  void* wayland_surface = nullptr;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual input::PhysicalSize inner_size() const = 0;
  // Physical pixels per logical unit.
  virtual double scale_factor() const = 0;
  // The loop delivers one RedrawRequested once the queued events have been handled.
  virtual void request_redraw() = 0;
  virtual void set_maximized(bool maximized) = 0;
  virtual void set_cursor(input::UiCursor cursor) = 0;
  virtual NativeWindowHandles native_handles() const = 0;
  // The system clipboard's text; absent when it holds none or there is no clipboard.
  virtual std::optional<std::string> clipboard_text() { return std::nullopt; }
  // False when the clipboard refused the text.
  virtual bool set_clipboard_text(const std::string& /*text*/) { return false; }
  // Starts the platform's text input for a field at `area` (physical pixels), which brings
  // an on-screen keyboard where there is one; absent stops it.
  virtual void set_text_input(std::optional<sim_core::Rect> /*area*/) {}
};

// Controls of the running loop, handed to every call of the event handler.
class WindowShell {
 public:
  virtual ~WindowShell() = default;

  virtual sim_core::Expected<std::shared_ptr<Window>, std::string> create_window(
      const WindowAttributes& attributes) = 0;
  // The loop stops after the call that asked for it returns.
  virtual void exit() = 0;
};

// Posts events into the loop. Thread-safe; cloned (shared) into every background task.
class EventProxy {
 public:
  virtual ~EventProxy() = default;

  // False when the loop has already ended; the event is then discarded.
  virtual bool send_event(UserEvent event) = 0;
};

// What the event loop drives. Every call runs on the loop's thread.
class EventHandler {
 public:
  virtual ~EventHandler() = default;

  // The loop is ready for windows (once at start on desktop systems).
  virtual void resumed(WindowShell& shell) = 0;
  virtual void window_event(WindowShell& shell, input::WindowEvent event) = 0;
  virtual void user_event(WindowShell& shell, UserEvent event) = 0;
  // Every queued event has been handled. A redraw requested by then is delivered next;
  // otherwise the loop sleeps until the next event or the wake deadline.
  virtual void events_drained(WindowShell& shell) = 0;
  // Asked each time the loop is about to sleep: the latest instant to wake at even when no
  // event comes; absent to sleep until the next event.
  virtual std::optional<input::Instant> wake_deadline() const { return std::nullopt; }
  // The loop woke at the wake deadline without an event.
  virtual void deadline_reached(WindowShell& /*shell*/) {}
};

}  // namespace sim_shell::runtime
