#include "sim_shell/tutorial/highlight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sim_shell::tutorial {
namespace {

using sim_core::Rect;
using sim_render::frame::OverlayQuad;

void expect_quad_near(const OverlayQuad& quad, float r, float g, float b, float a, const Rect& rect, float radius) {
  constexpr float kTolerance = 1e-3f;
  EXPECT_NEAR(quad.r, r, kTolerance);
  EXPECT_NEAR(quad.g, g, kTolerance);
  EXPECT_NEAR(quad.b, b, kTolerance);
  EXPECT_NEAR(quad.a, a, kTolerance);
  EXPECT_NEAR(quad.rect.x0, rect.x0, kTolerance);
  EXPECT_NEAR(quad.rect.y0, rect.y0, kTolerance);
  EXPECT_NEAR(quad.rect.x1, rect.x1, kTolerance);
  EXPECT_NEAR(quad.rect.y1, rect.y1, kTolerance);
  EXPECT_EQ(quad.corner_radius, radius);
}

TEST(ToolHighlightSlot, ToolsBelowFourKeepTheirSlotEverythingElseIsThePortSlot) {
  EXPECT_EQ(tool_highlight_slot(0), 2u);
  EXPECT_EQ(tool_highlight_slot(3), 5u);
  EXPECT_EQ(tool_highlight_slot(4), 6u);
  EXPECT_EQ(tool_highlight_slot(200), 6u);
}

// The quads are centred on the slot grown by 3% of its width plus 3 pixels, then scaled:
// outer by 1.2 + 0.1 p, inner by 1.03 + 0.08 p.
TEST(HighlightOverlayQuads, SurroundTheSlotAtEitherDensity) {
  struct Case {
    const char* name;
    float width, height, density;
    size_t slot;
    float pulse;
    // Slot centre and grown half extent (square slots).
    float cx, cy, half;
    float p;  // the pulse as clamped
  };
  // 2000 x 1000 at density 1: 60-pixel slots at y 902..962, settings (slot 1) at x 689.76,
  // the Metal tool (slot 2) at 851.36; margin 0.03 x 60 + 3 = 4.8.
  // 2000 x 1000 at density 2: 88-pixel slots at y 864..952, the SiliconN tool (slot 3) at
  // x 899.24, run/stop at 1448.36; margin 0.03 x 88 + 3 = 5.64.
  const Case cases[] = {
      {"density 1, Metal tool, half pulse", 2000, 1000, 1, 2, 0.5f, 881.36f, 932.0f, 34.8f, 0.5f},
      {"density 1, settings", 2000, 1000, 1, 1, 0.25f, 719.76f, 932.0f, 34.8f, 0.25f},
      {"tool slot, full pulse", 2000, 1000, 2, 3, 1.0f, 943.24f, 908.0f, 49.64f, 1.0f},
      {"run/stop, no pulse", 2000, 1000, 2, 8, 0.0f, 1492.36f, 908.0f, 49.64f, 0.0f},
      {"slots past the bar are run/stop", 2000, 1000, 2, 40, 0.0f, 1492.36f, 908.0f, 49.64f, 0.0f},
      {"pulse above one clamps", 2000, 1000, 2, 3, 7.0f, 943.24f, 908.0f, 49.64f, 1.0f},
      {"negative pulse clamps", 2000, 1000, 2, 3, -2.0f, 943.24f, 908.0f, 49.64f, 0.0f},
      {"NaN pulse reads as none", 2000, 1000, 2, 3, std::numeric_limits<float>::quiet_NaN(), 943.24f, 908.0f, 49.64f,
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto quads = highlight_overlay_quads_with_density(c.width, c.height, c.density, c.slot, c.pulse);
    const float outer = c.half * (1.2f + 0.1f * c.p);
    const float inner = c.half * (1.03f + 0.08f * c.p);
    expect_quad_near(quads[0], 0.5f, 0.73f, 1.0f, 0.1f + 0.16f * c.p,
                     {c.cx - outer, c.cy - outer, c.cx + outer, c.cy + outer}, 12.0f);
    expect_quad_near(quads[1], 0.62f, 0.82f, 1.0f, 0.2f + 0.3f * c.p,
                     {c.cx - inner, c.cy - inner, c.cx + inner, c.cy + inner}, 10.0f);
  }
}

}  // namespace
}  // namespace sim_shell::tutorial
