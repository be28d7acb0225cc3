/*
 * Picks colours by port kind and level, and by cell position for the board background. An input
 * port also shows its bright colour when state_flag is set, even while not live.
 */
#include "sim_render/grid/colors.h"

namespace sim_render::grid {

Rgba port_color(sim_core::board::PortKind kind, bool live, bool state_flag) {
  using sim_core::board::PortKind;
  switch (kind) {
    case PortKind::Input:
      if (live || state_flag) return {0.32f, 0.850667f, 0.544f, 1.0f};
      return {0.0254118f, 0.628863f, 0.296471f, 1.0f};
    case PortKind::Output:
      if (live) return {1.0f, 0.701333f, 0.32f, 1.0f};
      return {0.785412f, 0.461961f, 0.0461176f, 1.0f};
    case PortKind::Clock:
      if (live) return {0.653333f, 0.525333f, 1.0f, 1.0f};
      return {0.397961f, 0.265255f, 0.806118f, 1.0f};
    case PortKind::PowerHigh: return {1.0f, 0.381333f, 0.504f, 1.0f};
  }
  return {1.0f, 0.381333f, 0.504f, 1.0f};
}

Rgba background_color(sim_core::cell::Cell c) {
  // Converting to unsigned keeps the shift defined and the pattern unbroken across zero. Bit 0 of
  // the XOR alternates single cells and bit 3 alternates blocks of 8, so (7, 0) and (8, 0) differ
  // in both.
  const auto x = static_cast<uint32_t>(c.x);
  const auto y = static_cast<uint32_t>(c.y);
  const float a = ((x ^ y) & 1u) != 0 ? 1.0f : -1.0f;
  const float b = (((x ^ y) >> 3) & 1u) != 0 ? 1.0f : -1.0f;
  return {0.14901961f + 0.018039f * a - 0.010784f * b, 0.21568628f + 0.026471f * a + 0.004902f * b,
          0.27058825f + 0.033333f * a + 0.018627f * b, 1.0f};
}

}  // namespace sim_render::grid
