#pragma once

#include <cstddef>

#include "sim_core/sim/sim_state.h"

namespace bench {

// A generated board of at least `cells` cells, loaded and running, with the camera on the
// middle of its bounding box at the widest zoom (6).
sim_core::sim::SimState running_generated_board(size_t cells);

}  // namespace bench
