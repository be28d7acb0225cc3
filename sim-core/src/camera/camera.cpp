#include "sim_core/camera/camera.h"

#include <cmath>

#include "sim_core/camera/perspective.h"

namespace sim_core::camera {

namespace {

constexpr int kMaxFocusRounds = 20;
// Squared screen distance that counts as on target: half a pixel.
constexpr float kFocusToleranceSquared = 0.25f;
// Centre offset, in world units, of the numerical Jacobian.
constexpr float kJacobianStep = 0.001f;

}  // namespace

float clamp_zoom(float zoom) { return std::fmin(std::fmax(zoom, kMinZoom), kMaxZoom); }

void Camera::reset() { *this = Camera{}; }

void Camera::set_zoom_keep_focus(float new_zoom, float focus_x, float focus_y, float width, float height) {
  using perspective::project_world_to_screen;

  // The focus world point comes from the view before the zoom changes.
  const Vec2 focus =
      focus_world ? *focus_world : perspective::unproject_screen_to_world(*this, width, height, focus_x, focus_y);
  zoom = clamp_zoom(new_zoom);

  // The flat mapping gives a close first guess; Newton's method removes the tilt's error.
  Vec2 guess{focus.x - (focus_x - width * 0.5f) / zoom, (focus_y - height * 0.5f) / zoom + focus.y};
  for (int round = 0; round < kMaxFocusRounds; ++round) {
    centre = guess;
    const Vec2 p = project_world_to_screen(*this, width, height, focus.x, focus.y);
    const float ex = focus_x - p.x;
    const float ey = focus_y - p.y;
    if (ex * ex + ey * ey < kFocusToleranceSquared) break;

    Camera probe = *this;
    probe.centre = {guess.x + kJacobianStep, guess.y};
    const Vec2 p1 = project_world_to_screen(probe, width, height, focus.x, focus.y);
    probe.centre = {guess.x, guess.y + kJacobianStep};
    const Vec2 p2 = project_world_to_screen(probe, width, height, focus.x, focus.y);
    const float a11 = (p1.x - p.x) / kJacobianStep;
    const float a21 = (p1.y - p.y) / kJacobianStep;
    const float a12 = (p2.x - p.x) / kJacobianStep;
    const float a22 = (p2.y - p.y) / kJacobianStep;

    // About -zoom^2 over the whole zoom range, so never near zero.
    const float det = std::fma(a11, a22, -(a12 * a21));
    const float dx = std::fma(ex, a22, -(a21 * ey)) / det;
    const float dy = std::fma(a11, ey, -(a12 * ex)) / det;
    guess.x += dx;
    guess.y += dy;
  }
  centre = guess;
}

}  // namespace sim_core::camera
