/*
 * Turns a failed background thread start into a sim_core::fatal call carrying the reason and the
 * given source location.
 */
#include "sim_shell/runtime/background_task.h"

#include <string>

#include "sim_core/fatal.h"

namespace sim_shell::runtime {

void background_thread_start_failed(std::string_view reason, sim_core::SourceLocation location) {
  sim_core::fatal("background thread could not be started: " + std::string(reason), location);
}

}  // namespace sim_shell::runtime
