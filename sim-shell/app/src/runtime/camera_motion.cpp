#include "sim_shell/runtime/camera_motion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "sim_core/camera/perspective.h"

namespace sim_shell::runtime {

namespace {

using sim_core::camera::Camera;
using sim_core::camera::Vec2;
namespace actions = input::camera_actions;

// A farthest zoom a hair above an overview level still counts as that level.
constexpr float kLevelRoundingSlack = 1e-4f;

void stop_pan_motion(Camera& camera) {
  camera.pan_velocity = {};
  camera.pan_damping_velocity = {};
}

using sim_core::camera::kMaxZoom;
using sim_core::camera::kMinZoom;

float farthest_zoom(const CameraActionFrame& frame) {
  return sim_core::camera::farthest_zoom(frame.board, frame.viewport_width, frame.viewport_height,
                                         frame.fit_bottom_inset, frame.fit_top_inset);
}

// The lowest level for a farthest zoom: the overview level at or below it, whose zoom
// the farthest zoom then replaces.
int32_t lowest_level(float farthest) {
  return static_cast<int32_t>(std::floor(level_position(farthest) + kLevelRoundingSlack));
}

// The zoom of `level`, kept within [farthest, kMaxZoom].
float zoom_at_level(float position, float farthest) {
  const int32_t level = std::clamp(round_to_i32_saturating(position), lowest_level(farthest), kMaxZoomLevel);
  return std::max(zoom_for_level(level), farthest);
}

// Zoom actions end by fixing the focus: the screen point the zoom keeps still and the
// world point under it now.
void set_zoom_focus(Camera& camera, const std::optional<Vec2>& focus, const CameraActionFrame& frame) {
  const Vec2 screen = focus ? *focus : Vec2{frame.viewport_width * 0.5f, frame.viewport_height * 0.5f};
  camera.focus_screen = screen;
  camera.focus_world = sim_core::camera::perspective::unproject_screen_to_world(
      camera, frame.viewport_width, frame.viewport_height, screen.x, screen.y);
}

void apply_pan(Camera& camera, const actions::Pan& pan, float frame_dt) {
  camera.centre.x -= pan.dx / camera.zoom;
  camera.centre.y += pan.dy / camera.zoom;
  if (frame_dt <= kMotionEpsilon) return;
  Vec2 velocity{-pan.dx / camera.zoom / frame_dt, pan.dy / camera.zoom / frame_dt};
  // The cap is on screen speed: the overview's world units are fewer pixels.
  const float max_speed = kMaxPanSpeed * std::max(1.0f, kMinZoom / camera.zoom);
  const float length_squared = velocity.x * velocity.x + velocity.y * velocity.y;
  if (length_squared > max_speed * max_speed) {
    const float length = std::sqrt(length_squared);
    velocity = {max_speed * (velocity.x / length), max_speed * (velocity.y / length)};
  }
  camera.pan_velocity = velocity;
}

void apply_zoom_steps(Camera& camera, const actions::ZoomSteps& zoom, const CameraActionFrame& frame) {
  if (zoom.steps == 0) return;
  const float farthest = farthest_zoom(frame);
  const float base = std::clamp(camera.zoom_target, farthest, kMaxZoom);
  const float position = static_cast<float>(round_to_i32_saturating(level_position(base))) + zoom.steps / 5;
  camera.zoom_target = zoom_at_level(position, farthest);
  camera.pinch_zoom = camera.zoom_target;
  set_zoom_focus(camera, zoom.focus, frame);
}

void apply_zoom_factor(Camera& camera, const actions::ZoomFactor& zoom, const CameraActionFrame& frame) {
  if (!std::isfinite(zoom.ratio) || zoom.ratio <= kMotionEpsilon) return;
  const float farthest = farthest_zoom(frame);
  // The unquantised pinch zoom keeps accumulating, so slow pinches add up to a level.
  camera.pinch_zoom = std::clamp(zoom.ratio * camera.pinch_zoom, farthest, kMaxZoom);
  // A pinch all the way out reaches the fit even when the nearest level lies above it.
  camera.zoom_target =
      camera.pinch_zoom <= farthest ? farthest : zoom_at_level(level_position(camera.pinch_zoom), farthest);
  set_zoom_focus(camera, zoom.focus, frame);
}

void apply_fit_board(Camera& camera, const CameraActionFrame& frame) {
  if (!frame.board) return;
  const sim_core::camera::FitView fit = sim_core::camera::fit_view(
      *frame.board, frame.viewport_width, frame.viewport_height, frame.fit_bottom_inset, frame.fit_top_inset);
  camera.zoom_target = fit.zoom;
  camera.pinch_zoom = fit.zoom;
  // The easing ends with the focus points matched: fit_view's centre.
  camera.focus_screen = fit.focus_screen;
  camera.focus_world = fit.focus_world;
}

}  // namespace

std::optional<sim_core::camera::CellBounds> board_bounds(const sim_core::board::Board& board) {
  const std::optional<sim_core::board::CellExtent> extent = board.cells().occupied_extent();
  if (!extent) return std::nullopt;
  return sim_core::camera::CellBounds{extent->min.x, extent->min.y, extent->max.x, extent->max.y};
}

float zoom_for_level(int32_t level) {
  if (level < 0) return kMinZoom * std::pow(kOverviewLevelRatio, static_cast<float>(-level));
  return std::fma(static_cast<float>(level) / 22.0f, 49.0f, 6.0f);
}

float level_position(float zoom) {
  if (zoom < kMinZoom) return std::log(zoom / kMinZoom) / -std::log(kOverviewLevelRatio);
  return 22.0f * (zoom - kMinZoom) / 49.0f;
}

int32_t round_to_i32_saturating(float value) {
  if (std::isnan(value)) return 0;
  const float rounded = std::round(value);
  // 2^31 is exactly representable; everything at or above it saturates.
  if (rounded >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (rounded < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

float spring_toward(float current, float target, float& velocity, float omega, float dt) {
  const float x = omega * dt;
  const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float diff = current - target;
  const float t = dt * (velocity + omega * diff);
  velocity = k * (velocity - omega * t);
  return target + k * (diff + t);
}

void apply_camera_actions(Camera& camera, const std::vector<input::CameraAction>& camera_actions,
                          const CameraActionFrame& frame) {
  const bool has_pan = std::any_of(camera_actions.begin(), camera_actions.end(), [](const input::CameraAction& a) {
    return std::holds_alternative<actions::Pan>(a);
  });
  for (const input::CameraAction& action : camera_actions) {
    if (const auto* pan = std::get_if<actions::Pan>(&action)) {
      apply_pan(camera, *pan, frame.frame_dt);
      continue;
    }
    // A zoom stops inertial panning unless the user is panning at the same time.
    if (!frame.gesture_active && !has_pan) stop_pan_motion(camera);
    if (const auto* steps = std::get_if<actions::ZoomSteps>(&action)) {
      apply_zoom_steps(camera, *steps, frame);
    } else if (std::holds_alternative<actions::FitBoard>(action)) {
      apply_fit_board(camera, frame);
    } else {
      apply_zoom_factor(camera, std::get<actions::ZoomFactor>(action), frame);
    }
  }
}

void ease_zoom(Camera& camera, float frame_dt, float viewport_width, float viewport_height) {
  const float diff = camera.zoom - camera.zoom_target;
  // Out in the overview a zoom step is smaller than the snap distance: keep it relative.
  const float snap = kZoomSnapDistance * std::min(1.0f, camera.zoom_target / kMinZoom);
  if (std::fabs(diff) < snap) {
    if (camera.focus_screen) {
      const Vec2 focus = *camera.focus_screen;
      camera.zoom = camera.zoom_target;
      camera.set_zoom_keep_focus(camera.zoom_target, focus.x, focus.y, viewport_width, viewport_height);
    }
    camera.zoom_velocity = 0.0f;
    camera.focus_screen.reset();
    camera.focus_world.reset();
    return;
  }
  const float zoom = spring_toward(camera.zoom, camera.zoom_target, camera.zoom_velocity, kZoomSpringOmega, frame_dt);
  const Vec2 focus = camera.focus_screen ? *camera.focus_screen : Vec2{viewport_width * 0.5f, viewport_height * 0.5f};
  camera.set_zoom_keep_focus(zoom, focus.x, focus.y, viewport_width, viewport_height);
}

void apply_pan_inertia(Camera& camera, float frame_dt) {
  if (frame_dt <= kMotionEpsilon) return;
  Vec2& velocity = camera.pan_velocity;
  if (velocity.x * velocity.x + velocity.y * velocity.y < kPanStopSpeed * kPanStopSpeed) {
    stop_pan_motion(camera);
    return;
  }
  camera.centre.x += velocity.x * frame_dt;
  camera.centre.y += velocity.y * frame_dt;
  velocity.x = spring_toward(velocity.x, 0.0f, camera.pan_damping_velocity.x, kPanSpringOmega, frame_dt);
  velocity.y = spring_toward(velocity.y, 0.0f, camera.pan_damping_velocity.y, kPanSpringOmega, frame_dt);
}

}  // namespace sim_shell::runtime
