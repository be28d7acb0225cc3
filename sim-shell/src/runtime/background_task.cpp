/*
 * Reports a failed start of a background thread as a fatal error, with the caller's reason in the
 * message.
 */
#include "sim_shell/runtime/background_task.h"

#include <string>

#include "sim_shell/runtime/logging.h"

namespace sim_shell::runtime {

void background_thread_start_failed(std::string_view reason) {
  logging::fatal_error("background thread could not be started: " + std::string(reason));
}

}  // namespace sim_shell::runtime
