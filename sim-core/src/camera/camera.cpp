#include "sim_core/camera/camera.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sim_core/camera/perspective.h"

namespace sim_core::camera {

namespace {

constexpr int kMaxFocusRounds = 20;
// Squared screen distance that counts as on target: half a pixel.
constexpr float kFocusToleranceSquared = 0.25f;
// Centre offset, in world units, of the numerical Jacobian at the detailed zooms. Farther
// out it grows with 1 / zoom, so that the step still moves the screen point by a
// resolvable fraction of a pixel.
constexpr float kJacobianStep = 0.001f;
// Share of the viewport a fitted board may fill, and how much each try that still
// overflows shrinks the zoom.
constexpr float kFitMargin = 0.92f;
constexpr float kFitShrink = 0.96f;
constexpr int kMaxFitRounds = 64;

// Far from the origin the step must also stay above the centre's float resolution.
constexpr float kJacobianRelativeStep = 1.0f / 262144.0f;

float jacobian_step(float zoom, Vec2 centre) {
  if (zoom >= kMinZoom) return kJacobianStep;
  const float magnitude = std::max(std::fabs(centre.x), std::fabs(centre.y));
  return std::max(kJacobianStep * (kMinZoom / zoom), magnitude * kJacobianRelativeStep);
}

}  // namespace

float clamp_zoom(float zoom) { return std::fmin(std::fmax(zoom, kMinOverviewZoom), kMaxZoom); }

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

    const float step = jacobian_step(zoom, guess);
    Camera probe = *this;
    probe.centre = {guess.x + step, guess.y};
    const Vec2 p1 = project_world_to_screen(probe, width, height, focus.x, focus.y);
    probe.centre = {guess.x, guess.y + step};
    const Vec2 p2 = project_world_to_screen(probe, width, height, focus.x, focus.y);
    const float a11 = (p1.x - p.x) / step;
    const float a21 = (p1.y - p.y) / step;
    const float a12 = (p2.x - p.x) / step;
    const float a22 = (p2.y - p.y) / step;

    // About -zoom^2 over the whole zoom range, so never near zero.
    const float det = std::fma(a11, a22, -(a12 * a21));
    const float dx = std::fma(ex, a22, -(a21 * ey)) / det;
    const float dy = std::fma(a11, ey, -(a12 * ex)) / det;
    guess.x += dx;
    guess.y += dy;
  }
  centre = guess;
}

FitView fit_view(const CellBounds& cells, float width, float height, float bottom_inset, float top_inset) {
  using perspective::project_world_to_screen;
  // Cell (x, y) covers world (2x - 1 .. 2x + 1, 2y - 1 .. 2y + 1); doubles keep the far
  // corners of the 32-bit range exact until the final conversion.
  const double x0 = 2.0 * cells.min_x - 1.0, x1 = 2.0 * cells.max_x + 1.0;
  const double y0 = 2.0 * cells.min_y - 1.0, y1 = 2.0 * cells.max_y + 1.0;
  FitView fit;
  fit.focus_world = {static_cast<float>((x0 + x1) * 0.5), static_cast<float>((y0 + y1) * 0.5)};
  fit.centre = fit.focus_world;
  // An inset that would leave less than half the viewport is ignored.
  const float inset = bottom_inset >= 0.0f && bottom_inset <= height * 0.5f ? bottom_inset : 0.0f;
  const float bottom = height - inset;
  const float top = top_inset >= 0.0f && inset + top_inset <= height * 0.5f ? top_inset : 0.0f;
  fit.focus_screen = {width * 0.5f, (top + bottom) * 0.5f};
  if (!(width > 0.0f) || !(height > 0.0f)) return fit;

  const auto flat = std::min(static_cast<double>(width) / (x1 - x0), static_cast<double>(bottom - top) / (y1 - y0));
  float zoom = clamp_zoom(static_cast<float>(flat) * kFitMargin);
  const std::array<Vec2, 4> corners = {
      Vec2{static_cast<float>(x0), static_cast<float>(y0)}, Vec2{static_cast<float>(x1), static_cast<float>(y0)},
      Vec2{static_cast<float>(x1), static_cast<float>(y1)}, Vec2{static_cast<float>(x0), static_cast<float>(y1)}};
  Camera camera;
  camera.focus_world = fit.focus_world;
  for (int round = 0; round < kMaxFitRounds; ++round) {
    camera.set_zoom_keep_focus(zoom, fit.focus_screen.x, fit.focus_screen.y, width, height);
    // The tilt widens the bottom rows and lifts the middle: shrink until every corner
    // is inside.
    const bool inside = std::all_of(corners.begin(), corners.end(), [&](const Vec2& corner) {
      const Vec2 p = project_world_to_screen(camera, width, height, corner.x, corner.y);
      return p.x >= 0.0f && p.x <= width && p.y >= top && p.y <= bottom;
    });
    if (inside || camera.zoom <= kMinOverviewZoom) break;
    zoom = clamp_zoom(camera.zoom * kFitShrink);
  }
  fit.centre = camera.centre;
  fit.zoom = camera.zoom;
  return fit;
}

float farthest_zoom(const std::optional<CellBounds>& cells, float width, float height, float bottom_inset,
                    float top_inset) {
  if (!cells) return kMinZoom;
  return std::min(kMinZoom, fit_view(*cells, width, height, bottom_inset, top_inset).zoom);
}

}  // namespace sim_core::camera
