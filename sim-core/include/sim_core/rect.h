#pragma once

// An axis-aligned rectangle in window pixels (origin at the top left, y downwards) with
// x0 <= x1 and y0 <= y1: the toolbox, the lesson panel and the overlay all lay out and hit
// test with it.
namespace sim_core {

struct Rect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;

  constexpr float width() const { return x1 - x0; }
  constexpr float height() const { return y1 - y0; }
  constexpr float center_x() const { return (x0 + x1) * 0.5f; }
  constexpr float center_y() const { return (y0 + y1) * 0.5f; }
  // Points on an edge count as inside.
  constexpr bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace sim_core
