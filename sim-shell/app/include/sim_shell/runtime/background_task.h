#pragma once

#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "sim_core/fatal.h"
#include "sim_shell/runtime/window_shell.h"

// Short-lived worker threads that report back by posting exactly one event.
namespace sim_shell::runtime {

// Stops the process: a worker thread could not be started (at `location`).
[[noreturn]] void background_thread_start_failed(
    std::string_view reason, sim_core::SourceLocation location = sim_core::SourceLocation::current());

// Runs `body` on a new detached thread (default stack size, no name).
template <typename Body>
void start_detached_thread(Body body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& error) {
    background_thread_start_failed(error.what());
  }
}

// Runs `task` on its own thread, turns its result into a UserEvent with `convert` and
// posts it through `proxy`. When the loop has already ended the event is discarded.
template <typename Task, typename Convert>
void spawn_background_task(std::shared_ptr<EventProxy> proxy, Task task, Convert convert) {
  start_detached_thread([proxy = std::move(proxy), task = std::move(task), convert = std::move(convert)]() mutable {
    proxy->send_event(convert(task()));
  });
}

}  // namespace sim_shell::runtime
