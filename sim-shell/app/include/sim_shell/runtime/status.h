#pragma once

#include <string>

#include "sim_shell/runtime/core.h"

namespace sim_shell::runtime {

// The answer to a host's status request, one line of JSON: {"tick", "running", "paused",
// "ticks_per_second" (asked: 0 unless running unpaused, null as fast as it goes),
// "achieved_ticks_per_second" (ticks run in the last second), "cells", "board" (the
// occupied cells' [min_x, min_y, max_x, max_y], null when empty), "view" (the cells at
// least partly visible, the same way round)}.
std::string status_line(const AppCore& core, Instant now);

}  // namespace sim_shell::runtime
