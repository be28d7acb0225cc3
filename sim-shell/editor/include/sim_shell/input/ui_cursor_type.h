#pragma once

#include <cstdint>

namespace sim_shell::input {

// Pointer shape requested for the window; the platform maps each to its cursor of the
// same role.
enum class UiCursor : uint8_t {
  Default = 0,
  Crosshair = 1,
  Pointer = 2,
  Move = 3,
  Grab = 4,
  Grabbing = 5,
  NotAllowed = 6,
};

}  // namespace sim_shell::input
