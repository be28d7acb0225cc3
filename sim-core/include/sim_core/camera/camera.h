#pragma once

#include <cstdint>
#include <optional>

namespace sim_core::camera {

// A point or offset in world units or screen pixels, depending on the field.
struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// The farthest zoom at which cells are drawn one by one; zooming out further shows the
// overview, down to the zoom at which the whole board fits.
inline constexpr float kMinZoom = 6.0f;
inline constexpr float kMaxZoom = 55.0f;
inline constexpr float kResetZoom = 22.6f;
// The farthest zoom of all: a board 100,000 cells across still fits 2,000 pixels.
inline constexpr float kMinOverviewZoom = 0.01f;

// Clamps to [kMinOverviewZoom, kMaxZoom]; a NaN zoom becomes kMinOverviewZoom.
float clamp_zoom(float zoom);

// The board view: which world point sits at the middle of the viewport, how many screen
// pixels a world unit spans, and the state of the zoom and pan animations the frame loop
// drives. Screen points are physical viewport pixels, origin top left, y downward; world
// y grows northward. The default-constructed camera is the reset state.
struct Camera {
  // Screen point a running zoom keeps fixed, and the world point that was under it when
  // the zoom began.
  std::optional<Vec2> focus_screen;
  std::optional<Vec2> focus_world;
  // World point shown at the middle of the viewport.
  Vec2 centre;
  // Screen pixels per world unit.
  float zoom = kResetZoom;
  // Zoom the easing moves toward.
  float zoom_target = kResetZoom;
  // Unquantised zoom that pinch factors multiply.
  float pinch_zoom = kResetZoom;
  // Velocity state of the zoom easing.
  float zoom_velocity = 0.0f;
  // World units per second of inertial panning.
  Vec2 pan_velocity;
  // Velocity state of the pan easing.
  Vec2 pan_damping_velocity;

  // Back to the reset state, centred on the world origin.
  void reset();

  // Sets the zoom (clamped to [kMinOverviewZoom, kMaxZoom]) and moves the centre so that the
  // focus world point stays under the focus screen point (focus_x, focus_y) of a
  // width x height viewport. The focus world point is focus_world when present, else
  // the world point under the focus screen point before the call.
  void set_zoom_keep_focus(float new_zoom, float focus_x, float focus_y, float width, float height);

  friend bool operator==(const Camera&, const Camera&) = default;
};

// A rectangle of cells, both corners included.
struct CellBounds {
  int32_t min_x = 0;
  int32_t min_y = 0;
  int32_t max_x = 0;
  int32_t max_y = 0;
  friend bool operator==(const CellBounds&, const CellBounds&) = default;
};

// The view that shows every cell of `cells` in the part of a width x height viewport
// above `bottom_inset` pixels (what the toolbox covers) and below `top_inset` (what a
// lesson panel covers), with a margin: the largest zoom
// (at most kMaxZoom, at least kMinOverviewZoom) at which the tilted projection keeps all
// four corners inside, and the centre that puts the rectangle's middle (`focus_world`)
// under that part's middle (`focus_screen`), as the zoom easing leaves it.
struct FitView {
  Vec2 centre;
  float zoom = kResetZoom;
  Vec2 focus_world;
  Vec2 focus_screen;
};
FitView fit_view(const CellBounds& cells, float width, float height, float bottom_inset = 0.0f, float top_inset = 0.0f);

// The farthest a user may zoom out with the board `cells` on screen: today's farthest
// detailed zoom, or the fit of a board too large for it. Without a board, kMinZoom.
float farthest_zoom(const std::optional<CellBounds>& cells, float width, float height, float bottom_inset = 0.0f,
                    float top_inset = 0.0f);

}  // namespace sim_core::camera
