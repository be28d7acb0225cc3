#pragma once

#include <memory>
#include <string>
#include <variant>

#include "sim_core/expected.h"
#include "sim_shell/runtime/window_shell.h"

// The desktop window shell on SDL2: one window, an event loop that sleeps until the next
// event or the handler's wake deadline unless a redraw is pending, and a proxy that posts
// user events from any thread (which wakes the sleeping loop).
namespace sim_shell::platform::sdl {

class SdlEventLoop {
 public:
  // Initialises SDL's video subsystem; fails when no display can be opened.
  static sim_core::Expected<std::unique_ptr<SdlEventLoop>, std::string> create();
  // Closes the window and shuts SDL down; events still queued are freed.
  ~SdlEventLoop();
  SdlEventLoop(const SdlEventLoop&) = delete;
  SdlEventLoop& operator=(const SdlEventLoop&) = delete;

  // Posts into this loop. Events sent after the loop has ended are discarded.
  std::shared_ptr<runtime::EventProxy> proxy() const;

  // Runs until a handler asks to exit. Delivers `resumed` once at the start; each round
  // waits (at most until `wake_deadline`, calling `deadline_reached` when it passes with
  // no event), handles the queued events, then `events_drained`, then a requested redraw.
  sim_core::Expected<std::monostate, std::string> run(runtime::EventHandler& handler);

  struct State;

 private:
  explicit SdlEventLoop(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace sim_shell::platform::sdl
