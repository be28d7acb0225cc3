#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/camera/camera.h"
#include "sim_shell/input/input_state.h"

// How the frame turns input's camera actions into camera motion: quantised zoom levels,
// a critically damped zoom easing and inertial panning. Single precision throughout.
namespace sim_shell::runtime {

inline constexpr int32_t kMaxZoomLevel = 22;
// Levels below 0 are the overview's: each zooms out to this share of the one above,
// down to the zoom at which the board fits.
inline constexpr float kOverviewLevelRatio = 0.8f;
// Below this a time step or a pinch ratio counts as zero (the f32 machine epsilon).
inline constexpr float kMotionEpsilon = 1.1920929e-7f;
// |zoom - zoom_target| below this snaps the zoom onto its target.
inline constexpr float kZoomSnapDistance = 0.05f;
// Inertial pan speeds below this (world units per second) stop.
inline constexpr float kPanStopSpeed = 0.05f;
inline constexpr float kMaxPanSpeed = 40.0f;
// Spring rates: 2 / smooth time (0.12 s for zoom, 0.15 s for pan).
inline constexpr float kZoomSpringOmega = 16.666668f;
inline constexpr float kPanSpringOmega = 13.333333f;

// Zoom of level 0..22: 6 at level 0, 55 at level 22, evenly spaced; below 0 the
// overview's levels, kOverviewLevelRatio apart.
float zoom_for_level(int32_t level);
// The (fractional) level of a zoom: the inverse of zoom_for_level.
float level_position(float zoom);

// Rounds to the nearest integer, halves away from zero; NaN gives 0 and values outside
// the i32 range saturate.
int32_t round_to_i32_saturating(float value);

// One step of a critically damped spring toward `target`; `velocity` is the spring's own
// state and is updated.
float spring_toward(float current, float target, float& velocity, float omega, float dt);

// The occupied cells of a board, as the camera's fit takes them; absent when empty.
std::optional<sim_core::camera::CellBounds> board_bounds(const sim_core::board::Board& board);

struct CameraActionFrame {
  float frame_dt = 0.0f;
  float viewport_width = 800.0f;
  float viewport_height = 600.0f;
  // A pinch or a pan drag is in progress: zooming then keeps the pan velocity.
  bool gesture_active = false;
  // The occupied cells of the board, absent for an empty board: zooming out stops where
  // they fit (sim_core::camera::farthest_zoom) and FitBoard fits them.
  std::optional<sim_core::camera::CellBounds> board;
  // Pixels at the bottom of the viewport the toolbox covers: a fitted board stays above.
  float fit_bottom_inset = 0.0f;
  // Pixels at the top a lesson panel covers, while one shows: the fit stays below it.
  float fit_top_inset = 0.0f;
};

// Applies the actions in order: pans move the centre and set the pan velocity; zoom
// actions move `zoom_target` (and `pinch_zoom`) to a zoom level and set the focus points;
// FitBoard aims the zoom and the focus at the board's fit (nothing for an empty board).
void apply_camera_actions(sim_core::camera::Camera& camera, const std::vector<input::CameraAction>& actions,
                          const CameraActionFrame& frame);

// Moves `zoom` toward `zoom_target`, keeping the focus point fixed on screen; snaps and
// drops the focus once within kZoomSnapDistance.
void ease_zoom(sim_core::camera::Camera& camera, float frame_dt, float viewport_width, float viewport_height);

// Coasts the centre along `pan_velocity` and lets the velocity die down. The caller skips
// it while a gesture is active.
void apply_pan_inertia(sim_core::camera::Camera& camera, float frame_dt);

}  // namespace sim_shell::runtime
