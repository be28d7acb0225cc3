/*
 * Turns one toolbox slot's rectangle and a pulse level into two concentric quads, a wide faint one
 * followed by a tighter, stronger one.
 */
#include "sim_shell/tutorial/highlight.h"

#include <algorithm>
#include <cmath>

#include "sim_render/toolbox/layout.h"

namespace sim_shell::tutorial {

using sim_core::Rect;
using sim_render::frame::OverlayQuad;

namespace {

// A quad centred on (cx, cy) with half extents (hx, hy) grown by `scale`.
OverlayQuad centred_quad(float cx, float cy, float hx, float hy, float scale, float r, float g, float b, float a,
                         float radius) {
  const float sx = hx * scale;
  const float sy = hy * scale;
  return OverlayQuad{r, g, b, a, Rect{cx - sx, cy - sy, cx + sx, cy + sy}, radius};
}

}  // namespace

std::array<OverlayQuad, 2> highlight_overlay_quads_with_density(float width, float height, float density,
                                                                std::size_t slot, float pulse) {
  const sim_render::toolbox::ToolboxLayout layout =
      sim_render::toolbox::layout::toolbox_layout_with_density(width, height, density);
  // An index past kRunStopSlot falls back to that slot.
  const Rect item = layout.slots[std::min(slot, sim_render::toolbox::kRunStopSlot)];
  // The width sets the margin for both axes: an item 100 wide gets 6, so hx is 56 before scaling.
  const float margin = 0.03f * item.width() + 3.0f;
  const float cx = item.center_x();
  const float cy = item.center_y();
  const float hx = item.width() * 0.5f + margin;
  const float hy = item.height() * 0.5f + margin;
  // fmax drops a NaN pulse to 0.
  const float p = std::fmin(std::fmax(pulse, 0.0f), 1.0f);
  // As p goes from 0 to 1, the outer scale runs 1.2 to 1.3 and the inner 1.03 to 1.11, so the
  // outer quad stays larger throughout.
  return {
      centred_quad(cx, cy, hx, hy, 1.2f + 0.1f * p, 0.5f, 0.73f, 1.0f, 0.1f + 0.16f * p, 12.0f),
      centred_quad(cx, cy, hx, hy, 1.03f + 0.08f * p, 0.62f, 0.82f, 1.0f, 0.2f + 0.3f * p, 10.0f),
  };
}

}  // namespace sim_shell::tutorial
