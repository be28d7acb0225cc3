#pragma once

#include <optional>

namespace sim_core::camera {

// A point or offset in world units or screen pixels, depending on the field.
struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

inline constexpr float kMinZoom = 6.0f;
inline constexpr float kMaxZoom = 55.0f;
inline constexpr float kResetZoom = 22.6f;

// Clamps to [kMinZoom, kMaxZoom]; a NaN zoom becomes kMinZoom.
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

  // Sets the zoom (clamped to [kMinZoom, kMaxZoom]) and moves the centre so that the
  // focus world point stays under the focus screen point (focus_x, focus_y) of a
  // width x height viewport. The focus world point is focus_world when present, else
  // the world point under the focus screen point before the call.
  void set_zoom_keep_focus(float new_zoom, float focus_x, float focus_y, float width, float height);

  friend bool operator==(const Camera&, const Camera&) = default;
};

}  // namespace sim_core::camera
