/*
 * Checks how camera actions, per-frame easing and fixed simulation ticks behave frame by frame.
 * Camera actions set zoom targets, a focus point, the camera centre and a pan velocity; ease_zoom
 * and apply_pan_inertia then carry that state forward over later frames. The first tests drive a
 * bare Camera through these functions with hand-picked frame data. The FrameUpdate tests run a
 * whole AppCore, where queued commands and actions are consumed, elapsed time collects in
 * tick_accumulator, and whole ticks are taken out of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "sim_core/camera/perspective.h"
#include "sim_shell/runtime/camera_motion.h"
#include "sim_shell/runtime/core.h"
#include "sim_shell/runtime/default_board.h"

namespace sim_shell::runtime {
namespace {

using input::CameraAction;
using sim_core::camera::Camera;
using sim_core::camera::Vec2;
using sim_core::camera::perspective::project_world_to_screen;
using sim_core::camera::perspective::unproject_screen_to_world;
namespace actions = input::camera_actions;

// A 60 Hz frame that sets no board, so zooming out stops at 6 and FitBoard has no effect. Tests
// that need the overview levels start from frame_with_big_board instead.
constexpr CameraActionFrame kFrame{.frame_dt = 1.0f / 60.0f, .viewport_width = 1280.0f, .viewport_height = 720.0f};

// Returns a camera at rest at the given zoom. All three fields must agree: with zoom alone set,
// the target would stay at the default 22.6, and steps and pinches would start from there.
Camera camera_at_zoom(float zoom) {
  Camera camera;
  camera.zoom = camera.zoom_target = camera.pinch_zoom = zoom;
  return camera;
}

TEST(ZoomLevels, SpanSixToFiftyFiveInTwentyTwoSteps) {
  EXPECT_EQ(zoom_for_level(0), 6.0f);
  EXPECT_EQ(zoom_for_level(22), 55.0f);
  EXPECT_NEAR(zoom_for_level(7), 21.590909f, 1e-5f);
  EXPECT_NEAR(zoom_for_level(8), 23.818182f, 1e-5f);
  EXPECT_EQ(zoom_for_level(11), 30.5f);
}

TEST(RoundToI32Saturating, HalvesAwayFromZeroNanZeroOutOfRangeSaturates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 2.5 giving 3 rules out rounding halves to even. Values beyond int32_t need the saturation
  // because converting an out-of-range float to an integer is undefined in C++. The minimum is
  // spelled -2147483647 - 1 because 2147483648 does not fit in an int before the minus applies.
  const std::pair<float, int32_t> cases[] = {
      {0.49f, 0},         {0.5f, 1},
      {-0.5f, -1},        {2.5f, 3},
      {-2.5f, -3},        {nan, 0},
      {3e9f, 2147483647}, {-3e9f, -2147483647 - 1},
      {inf, 2147483647},  {-inf, -2147483647 - 1},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(round_to_i32_saturating(value), expected) << value;
}

// Five steps make one level. The start zoom sits at (22.6 - 6) / 2.227 = 7.45 levels, which rounds
// to 7, and one notch more gives 8.
TEST(ZoomSteps, OneNotchFromTheStartZoomReachesTheNextLevel) {
  Camera camera;  // zoom 22.6 lies nearest level 7
  apply_camera_actions(camera, {actions::ZoomSteps{5, std::nullopt}}, kFrame);
  EXPECT_EQ(camera.zoom_target, zoom_for_level(8));
  EXPECT_EQ(camera.pinch_zoom, zoom_for_level(8));
  EXPECT_EQ(camera.zoom, 22.6f);  // the easing moves it, not the action
  // Without a focus the zoom centres on the viewport.
  ASSERT_TRUE(camera.focus_screen.has_value());
  EXPECT_EQ(*camera.focus_screen, (Vec2{640.0f, 360.0f}));
  // The world point under the focus is taken from the view before zooming, hence the default
  // Camera here. Easing later holds this point at focus_screen.
  EXPECT_EQ(camera.focus_world, unproject_screen_to_world(Camera{}, 1280.0f, 720.0f, 640.0f, 360.0f));
}

TEST(ZoomSteps, LessThanOneLevelOnlySnapsToTheNearestLevelAndMovesTheFocus) {
  Camera camera;
  // 4 / 5 is zero whole levels, yet the action still counts: the target moves from 22.6 to level 7
  // at 21.59, and the given focus is stored.
  apply_camera_actions(camera, {actions::ZoomSteps{4, Vec2{100.0f, 200.0f}}}, kFrame);
  EXPECT_EQ(camera.zoom_target, zoom_for_level(7));
  EXPECT_EQ(camera.focus_screen, (Vec2{100.0f, 200.0f}));
  EXPECT_EQ(camera.focus_world, unproject_screen_to_world(Camera{}, 1280.0f, 720.0f, 100.0f, 200.0f));
}

TEST(ZoomSteps, ClampToTheLevelRange) {
  struct Case {
    float zoom_target;
    int32_t steps;
    float expected;
  };
  // The level is the one nearest zoom_target plus steps / 5, held within 0 to 22. A NaN target
  // counts as level 0, so 10 steps lead to level 2. The int32_t minimum checks that the sum with
  // the current level does not wrap round.
  const Case cases[] = {
      {22.6f, 1000, 55.0f},
      {22.6f, -1000, 6.0f},
      {22.6f, std::numeric_limits<int32_t>::min(), 6.0f},
      {80.0f, 5, 55.0f},  // above the range counts as the top level
      {std::numeric_limits<float>::quiet_NaN(), 10, zoom_for_level(2)},
      {22.6f, -9, zoom_for_level(6)},  // -9 / 5 truncates to -1
  };
  for (const Case& c : cases) {
    Camera camera;
    // Just the target changes while zoom stays at 22.6, which shows that steps count from where
    // the camera is heading. Notches turned during an easing therefore add up.
    camera.zoom_target = c.zoom_target;
    apply_camera_actions(camera, {actions::ZoomSteps{c.steps, std::nullopt}}, kFrame);
    EXPECT_EQ(camera.zoom_target, c.expected) << c.zoom_target << " " << c.steps;
  }
}

TEST(ZoomActions, WithoutEffectLeaveTheZoomAndFocusAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero steps and factors that are zero, negative, not finite or as tiny as 1e-8 are dropped. A
  // small but usable factor such as 0.001 is accepted and clamped instead, as the clamp test below
  // shows.
  const std::vector<CameraAction> ignored[] = {
      {actions::ZoomSteps{0, Vec2{1.0f, 2.0f}}},
      {actions::ZoomFactor{0.0f, Vec2{1.0f, 2.0f}}},
      {actions::ZoomFactor{nan, Vec2{1.0f, 2.0f}}},
      {actions::ZoomFactor{std::numeric_limits<float>::infinity(), Vec2{1.0f, 2.0f}}},
      {actions::ZoomFactor{-2.0f, Vec2{1.0f, 2.0f}}},
      {actions::ZoomFactor{1.0e-8f, Vec2{1.0f, 2.0f}}},
  };
  for (const auto& list : ignored) {
    Camera camera;
    camera.pan_velocity = {3.0f, 4.0f};
    apply_camera_actions(camera, list, kFrame);
    // Comparing the whole camera with a default one also proves that no focus was stored, so no
    // easing is started.
    Camera expected;
    // Any zoom action still stops inertial panning.
    EXPECT_EQ(camera, expected);
  }
}

TEST(ZoomFactor, SlowPinchesAccumulateUntilHalfALevel) {
  Camera camera = camera_at_zoom(zoom_for_level(8));
  // Level 8 is 23.82 and level 9 is 26.05, so the target switches at 24.93. Four factors of 1.01
  // reach 24.79 and the fifth reaches 25.03. Multiplying the snapped target instead of pinch_zoom
  // would return to level 8 each time, and a slow pinch would get nowhere.
  const float halfway = (zoom_for_level(8) + zoom_for_level(9)) * 0.5f;
  int factors = 0;
  while (camera.pinch_zoom * 1.01f < halfway) {
    apply_camera_actions(camera, {actions::ZoomFactor{1.01f, Vec2{10.0f, 10.0f}}}, kFrame);
    EXPECT_EQ(camera.zoom_target, zoom_for_level(8)) << factors;
    ++factors;
  }
  EXPECT_EQ(factors, 4);
  apply_camera_actions(camera, {actions::ZoomFactor{1.01f, Vec2{10.0f, 10.0f}}}, kFrame);
  EXPECT_EQ(camera.zoom_target, zoom_for_level(9));
  EXPECT_GT(camera.pinch_zoom, halfway);
  EXPECT_LT(camera.pinch_zoom, zoom_for_level(9));  // the pinch keeps its own value
  EXPECT_EQ(camera.focus_screen, (Vec2{10.0f, 10.0f}));
}

TEST(ZoomFactor, PinchZoomIsClampedToTheZoomRange) {
  Camera camera;
  // 22.6 * 100 is cut to 55. The second pinch starts from that clamped value, not from 2260, so it
  // takes effect at once: 55 * 0.001 falls below 6 and is raised to it.
  apply_camera_actions(camera, {actions::ZoomFactor{100.0f, Vec2{}}}, kFrame);
  EXPECT_EQ(camera.pinch_zoom, 55.0f);
  EXPECT_EQ(camera.zoom_target, 55.0f);
  apply_camera_actions(camera, {actions::ZoomFactor{0.001f, Vec2{}}}, kFrame);
  EXPECT_EQ(camera.pinch_zoom, 6.0f);
  EXPECT_EQ(camera.zoom_target, 6.0f);
}

TEST(ZoomActions, StopInertialPanningUnlessPanningGoesOn) {
  const Vec2 coasting{3.0f, 4.0f};
  {
    Camera camera;
    camera.pan_velocity = coasting;
    camera.pan_damping_velocity = coasting;
    apply_camera_actions(camera, {actions::ZoomSteps{5, std::nullopt}}, kFrame);
    EXPECT_EQ(camera.pan_velocity, Vec2{});
    EXPECT_EQ(camera.pan_damping_velocity, Vec2{});
  }
  {
    CameraActionFrame gesture = kFrame;
    // While a gesture is active, the pan and the pinch belong to the same movement, so the zoom
    // must not wipe out the velocity.
    gesture.gesture_active = true;
    Camera camera;
    camera.pan_velocity = coasting;
    apply_camera_actions(camera, {actions::ZoomFactor{1.2f, Vec2{}}}, gesture);
    EXPECT_EQ(camera.pan_velocity, coasting);
  }
  {
    // The zoom comes after the pan: the pan's velocity survives it.
    Camera camera;
    // Actions run in list order. At zoom 22.6 a drag of -11.3 pixels moves the centre by 0.5 world
    // units, a speed of 30 per second, which stays under the cap of 40.
    apply_camera_actions(camera, {actions::Pan{-11.3f, 0.0f}, actions::ZoomSteps{5, std::nullopt}}, kFrame);
    EXPECT_FLOAT_EQ(camera.pan_velocity.x, 0.5f / kFrame.frame_dt);
  }
}

TEST(Pan, MovesAgainstThePointerAndSetsTheVelocity) {
  Camera camera = camera_at_zoom(20.0f);
  // Pixels divided by zoom give world units: 10 / 20 = 0.5, and over 0.02 s that is a speed of 25.
  // The signs differ between the axes because screen y grows downwards and world y upwards.
  apply_camera_actions(camera, {actions::Pan{10.0f, -4.0f}}, CameraActionFrame{.frame_dt = 0.02f});
  EXPECT_FLOAT_EQ(camera.centre.x, -0.5f);
  EXPECT_FLOAT_EQ(camera.centre.y, -0.2f);
  EXPECT_FLOAT_EQ(camera.pan_velocity.x, -25.0f);
  EXPECT_FLOAT_EQ(camera.pan_velocity.y, -10.0f);

  // Fast flicks coast at 40 world units per second at most, in the same direction.
  apply_camera_actions(camera, {actions::Pan{300.0f, 400.0f}}, CameraActionFrame{.frame_dt = 0.02f});
  EXPECT_FLOAT_EQ(camera.pan_velocity.x, -24.0f);
  EXPECT_FLOAT_EQ(camera.pan_velocity.y, 32.0f);

  // Without elapsed time there is no speed to measure: the velocity stays.
  apply_camera_actions(camera, {actions::Pan{20.0f, 0.0f}}, CameraActionFrame{.frame_dt = 0.0f});
  EXPECT_FLOAT_EQ(camera.centre.x, -0.5f - 15.0f - 1.0f);
  EXPECT_FLOAT_EQ(camera.pan_velocity.x, -24.0f);
}

TEST(EaseZoom, ConvergesOnTheTargetKeepingTheFocusStill) {
  Camera camera;
  apply_camera_actions(camera, {actions::ZoomSteps{25, Vec2{300.0f, 500.0f}}}, kFrame);
  // Copied now because the easing clears the focus when it settles.
  const Vec2 focus_world = *camera.focus_world;
  const float target = camera.zoom_target;
  float previous_gap = std::fabs(camera.zoom - target);
  int frames = 0;
  // A cleared focus_screen marks the end of the easing. The limit of 120 frames keeps the test
  // from hanging if it never settles.
  while (camera.focus_screen && frames < 120) {
    ease_zoom(camera, 1.0f / 60.0f, 1280.0f, 720.0f);
    ++frames;
    const float gap = std::fabs(camera.zoom - target);
    // The gap may not grow from one frame to the next, so the zoom cannot swing past the target
    // and back.
    EXPECT_LE(gap, previous_gap) << frames;
    previous_gap = gap;
    // Changing the zoom alone would make the focus point drift on screen, so the easing has to
    // shift the centre along with it. Half a pixel of error is tolerated.
    const Vec2 on_screen = project_world_to_screen(camera, 1280.0f, 720.0f, focus_world.x, focus_world.y);
    EXPECT_NEAR(on_screen.x, 300.0f, 0.5f) << frames;
    EXPECT_NEAR(on_screen.y, 500.0f, 0.5f) << frames;
  }
  EXPECT_LT(frames, 60);  // a 0.12 s spring settles well within a second
  EXPECT_EQ(camera.zoom, target);
  EXPECT_EQ(camera.zoom_velocity, 0.0f);
  EXPECT_FALSE(camera.focus_world.has_value());
}

TEST(EaseZoom, NearTheTargetOnlyAFocusedZoomSnaps) {
  Camera unfocused;
  // This is 0.03 away from the default target of 22.6, close enough to count as arrived. Without a
  // focus the leftover velocity is cleared but the zoom stays where it is.
  unfocused.zoom = 22.63f;
  unfocused.zoom_velocity = 1.0f;
  ease_zoom(unfocused, 1.0f / 60.0f, 1280.0f, 720.0f);
  EXPECT_EQ(unfocused.zoom, 22.63f);
  EXPECT_EQ(unfocused.zoom_velocity, 0.0f);

  Camera focused = unfocused;
  focused.focus_screen = Vec2{100.0f, 100.0f};
  focused.focus_world = unproject_screen_to_world(focused, 1280.0f, 720.0f, 100.0f, 100.0f);
  ease_zoom(focused, 1.0f / 60.0f, 1280.0f, 720.0f);
  EXPECT_EQ(focused.zoom, 22.6f);
  EXPECT_FALSE(focused.focus_screen.has_value());
}

// A board of a laid-out netlist: far larger than the detailed view's farthest zoom shows.
constexpr sim_core::camera::CellBounds kBigBoard{0, -1, 888, 1536};
// Pixels at the bottom of the viewport that the toolbox covers. Fitting the board leaves this
// strip free.
constexpr float kToolboxInset = 80.0f;

CameraActionFrame frame_with_big_board() {
  CameraActionFrame frame = kFrame;
  frame.board = kBigBoard;
  frame.fit_bottom_inset = kToolboxInset;
  return frame;
}

// Runs the easing until it settles (at most 10 s of frames).
void ease_to_rest(Camera& camera) {
  // The limit matters for an unfocused camera: it can come to rest just short of its target, so
  // the two values might never become equal.
  for (int frame = 0; frame < 600 && (camera.focus_screen || camera.zoom != camera.zoom_target); ++frame) {
    ease_zoom(camera, 1.0f / 60.0f, 1280.0f, 720.0f);
  }
}

// Below level 0 the steps are ratios, not equal distances: 6 * 0.8 = 4.8, then 4.8 * 0.8 = 3.84.
// level_position has to undo both the even and the shrinking part of the scale.
TEST(ZoomLevels, OverviewLevelsShrinkByAFifthAndInvert) {
  EXPECT_FLOAT_EQ(zoom_for_level(-1), 4.8f);
  EXPECT_FLOAT_EQ(zoom_for_level(-2), 3.84f);
  for (int32_t level = -20; level <= kMaxZoomLevel; ++level) {
    EXPECT_NEAR(level_position(zoom_for_level(level)), static_cast<float>(level), 1e-4f) << level;
  }
}

TEST(ZoomSteps, ZoomOutContinuesIntoTheOverviewUntilTheBoardFits) {
  const CameraActionFrame frame = frame_with_big_board();
  const float fit = sim_core::camera::fit_view(kBigBoard, 1280.0f, 720.0f, kToolboxInset).zoom;
  // The fit must lie beyond the first overview level, or the first notch would stop at the fit and
  // the check on targets.front() would fail.
  ASSERT_LT(fit, zoom_for_level(-1));
  Camera camera = camera_at_zoom(6.0f);
  // Notch by notch: every level down to the fit, and the fit is the last stop.
  std::vector<float> targets;
  // 40 notches are more than enough, since 6 * 0.8^40 is below 0.001. The later ones repeat the
  // fit, which is why the order check has to allow equal neighbours.
  for (int notch = 0; notch < 40; ++notch) {
    apply_camera_actions(camera, {actions::ZoomSteps{-5, std::nullopt}}, frame);
    targets.push_back(camera.zoom_target);
  }
  EXPECT_EQ(targets.front(), zoom_for_level(-1));
  EXPECT_EQ(targets.back(), fit);
  // Read backwards, the targets must not decrease, so no notch outwards ever zooms in.
  EXPECT_TRUE(std::is_sorted(targets.rbegin(), targets.rend()));
  // One notch back in leaves the fit for an overview level.
  apply_camera_actions(camera, {actions::ZoomSteps{5, std::nullopt}}, frame);
  EXPECT_GT(camera.zoom_target, fit);
  EXPECT_LT(camera.zoom_target, 6.0f);

  // A pinch stops at the fit too; without a board the detailed limit holds.
  Camera pinched = camera_at_zoom(6.0f);
  apply_camera_actions(pinched, {actions::ZoomFactor{0.001f, Vec2{}}}, frame);
  EXPECT_EQ(pinched.pinch_zoom, fit);
  EXPECT_EQ(pinched.zoom_target, fit);
  Camera no_board = camera_at_zoom(6.0f);
  apply_camera_actions(no_board, {actions::ZoomFactor{0.001f, Vec2{}}}, kFrame);
  EXPECT_EQ(no_board.zoom_target, 6.0f);
}

TEST(FitBoard, EasesToTheViewThatShowsTheWholeBoard) {
  Camera camera;  // the start-up view, zoomed in near the origin
  apply_camera_actions(camera, {actions::FitBoard{}}, frame_with_big_board());
  const sim_core::camera::FitView fit = sim_core::camera::fit_view(kBigBoard, 1280.0f, 720.0f, kToolboxInset);
  EXPECT_EQ(camera.zoom_target, fit.zoom);
  EXPECT_EQ(camera.pinch_zoom, fit.zoom);
  ease_to_rest(camera);
  EXPECT_EQ(camera.zoom, fit.zoom);
  // World distance times zoom is a distance in pixels, so the centre may be off by less than half
  // a pixel.
  EXPECT_LT(std::hypot(camera.centre.x - fit.centre.x, camera.centre.y - fit.centre.y) * camera.zoom, 0.5f);
  // Every corner of the board is on screen, above the toolbox.
  for (const Vec2 corner : {Vec2{-1.0f, -3.0f}, Vec2{1777.0f, -3.0f}, Vec2{1777.0f, 3073.0f}, Vec2{-1.0f, 3073.0f}}) {
    // A cell spans two world units around its centre. The corners are therefore 2 * 0 - 1 = -1 and
    // 2 * 888 + 1 = 1777 in x, and 2 * -1 - 1 = -3 and 2 * 1536 + 1 = 3073 in y.
    const Vec2 p = project_world_to_screen(camera, 1280.0f, 720.0f, corner.x, corner.y);
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 1280.0f);
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LE(p.y, 720.0f - kToolboxInset);
  }

  // An empty board has nothing to fit.
  Camera untouched;
  apply_camera_actions(untouched, {actions::FitBoard{}}, kFrame);
  EXPECT_EQ(untouched, Camera{});
}

TEST(EaseZoom, ZoomingBackInFromTheOverviewIsSmooth) {
  Camera camera = camera_at_zoom(0.5f);
  // Zoom 0.5 lies nearest level -11, as 6 * 0.8^11 = 0.515. Fourteen levels up is level 3 at about
  // 12.68, so the easing crosses from the overview into the detailed levels.
  apply_camera_actions(camera, {actions::ZoomSteps{5 * 14, Vec2{640.0f, 360.0f}}}, frame_with_big_board());
  const float target = camera.zoom_target;
  ASSERT_GT(target, 6.0f);
  // The zoom climbs steadily, no frame jumping more than a fifth of the way.
  float previous = camera.zoom;
  for (int frame = 0; frame < 600 && camera.focus_screen; ++frame) {
    ease_zoom(camera, 1.0f / 60.0f, 1280.0f, 720.0f);
    EXPECT_GE(camera.zoom, previous);
    // With a target of 12.68 this allows about 2.49 per frame.
    EXPECT_LE(camera.zoom - previous, (target - 0.5f) * 0.2f + 0.05f) << frame;
    previous = camera.zoom;
  }
  EXPECT_EQ(camera.zoom, target);
}

TEST(PanInertia, CoastsAndComesToRest) {
  Camera camera;
  camera.pan_velocity = {10.0f, 0.0f};
  apply_pan_inertia(camera, 0.0f);  // no time, no motion
  EXPECT_EQ(camera.centre, Vec2{});

  // The move uses the velocity from before the damping: 10 * 0.1 = 1. The slowdown shows from the
  // next call on.
  apply_pan_inertia(camera, 0.1f);
  EXPECT_FLOAT_EQ(camera.centre.x, 1.0f);
  EXPECT_GT(camera.pan_velocity.x, 0.0f);
  EXPECT_LT(camera.pan_velocity.x, 10.0f);

  int frames = 0;
  // The velocity has to become exactly zero, not merely small, for this loop to end before its
  // limit.
  while (camera.pan_velocity != Vec2{} && frames < 600) {
    const float before = camera.centre.x;
    apply_pan_inertia(camera, 1.0f / 60.0f);
    EXPECT_GE(camera.centre.x, before);
    ++frames;
  }
  EXPECT_LT(frames, 600);
  EXPECT_EQ(camera.pan_damping_velocity, Vec2{});
}

TEST(PanInertia, SpeedsBelowTheThresholdStopAtOnce) {
  Camera camera;
  // The length of the vector decides, and it is tested before moving, so the centre does not shift
  // at all. The damping velocity starts non-zero to show that it is reset too.
  camera.pan_velocity = {0.03f, 0.039f};  // length 0.0492 < 0.05
  camera.pan_damping_velocity = {1.0f, 1.0f};
  apply_pan_inertia(camera, 1.0f / 60.0f);
  EXPECT_EQ(camera.centre, Vec2{});
  EXPECT_EQ(camera.pan_velocity, Vec2{});
  EXPECT_EQ(camera.pan_damping_velocity, Vec2{});
}

// The frame update on a running core.
class FrameUpdate : public ::testing::Test {
 protected:
  FrameUpdate() : core(AppCore::start(default_board(), Instant{})) {}

  AppCore core;
};

// A tick lasts 0.05 s. Five ticks use 0.25 s and 0.03 s is left, so the two-second stall counts as
// just 0.25 s of simulation time. Easing and inertia get an ordinary 1/60 s step instead of one
// huge jump.
TEST_F(FrameUpdate, ALongStallRunsFiveTicksAndKeepsTheRemainder) {
  core.tick_accumulator = 0.03f;
  const double sim_time = core.sim.sim_time;
  const FrameTimes times = measure_frame_times(Instant{}, Instant{} + std::chrono::seconds(2));
  EXPECT_FLOAT_EQ(times.frame_dt, 1.0f / 60.0f);
  core.update_frame(times, Instant{});
  EXPECT_EQ(core.ticks_this_frame, 5u);
  EXPECT_NEAR(core.tick_accumulator, 0.03f, 1e-6f);
  EXPECT_NEAR(core.sim.sim_time - sim_time, 5 * sim_core::sim::kTickSeconds, 1e-9);
}

TEST_F(FrameUpdate, TicksFollowTheAccumulatedTime) {
  struct Case {
    float accumulator;
    float raw_dt;
    uint64_t ticks;
    float remainder;
  };
  // Each case sets the accumulator afresh, so one core serves them all. In the fourth, 0.2 + 0.1 =
  // 0.3 s is worth six ticks, but a frame runs at most five and the last 0.05 s waits for the next
  // one.
  const Case cases[] = {
      {0.0f, 0.049f, 0, 0.049f}, {0.0f, 0.05f, 1, 0.0f}, {0.02f, 0.1f, 2, 0.02f},
      {0.2f, 0.1f, 5, 0.05f},    {0.0f, 0.0f, 0, 0.0f},
  };
  for (const Case& c : cases) {
    core.tick_accumulator = c.accumulator;
    core.step_simulation(c.raw_dt);
    EXPECT_EQ(core.ticks_this_frame, c.ticks) << c.accumulator << " + " << c.raw_dt;
    EXPECT_NEAR(core.tick_accumulator, c.remainder, 1e-6f) << c.accumulator << " + " << c.raw_dt;
  }
}

TEST_F(FrameUpdate, StopThenStartBeginsWithAnEmptyAccumulator) {
  core.tick_accumulator = 0.04f;
  // Commands take effect in order before the elapsed time is added. Stop drops the saved 0.04 s,
  // so 0.02 s remains and no tick runs; if it survived, 0.06 s would give one.
  core.input.commands.emplace_back(sim_core::sim::commands::Stop{});
  core.input.commands.emplace_back(sim_core::sim::commands::SetPaused{false});
  core.step_simulation(0.02f);
  EXPECT_TRUE(core.input.commands.empty());
  EXPECT_TRUE(core.sim.running);
  EXPECT_EQ(core.ticks_this_frame, 0u);
  EXPECT_FLOAT_EQ(core.tick_accumulator, 0.02f);

  // Without the Stop the saved-up time carries over into a tick.
  core.tick_accumulator = 0.04f;
  core.input.commands.emplace_back(sim_core::sim::commands::SetPaused{false});
  core.step_simulation(0.02f);
  EXPECT_EQ(core.ticks_this_frame, 1u);
}

TEST_F(FrameUpdate, PausedClearsTheAccumulator) {
  core.tick_accumulator = 0.04f;
  // A stale count from an earlier frame, to show that a paused step resets it. Unpaused, 0.04 +
  // 0.2 s would run four ticks.
  core.ticks_this_frame = 3;
  core.input.commands.emplace_back(sim_core::sim::commands::SetPaused{true});
  core.step_simulation(0.2f);
  EXPECT_EQ(core.tick_accumulator, 0.0f);
  EXPECT_EQ(core.ticks_this_frame, 0u);
}

TEST_F(FrameUpdate, AppliesQueuedCameraActionsAndDrainsThem) {
  core.input.camera_actions.emplace_back(actions::ZoomSteps{5, std::nullopt});
  core.update_frame(FrameTimes{1.0f / 60.0f, 1.0f / 60.0f}, Instant{});
  EXPECT_TRUE(core.input.camera_actions.empty());
  EXPECT_EQ(core.sim.camera.zoom_target, zoom_for_level(8));
  EXPECT_GT(core.sim.camera.zoom, 22.6f);  // easing started in the same frame
  // No surface yet: the zoom centres on the 800 x 600 fallback viewport.
  EXPECT_EQ(core.sim.camera.focus_screen, (Vec2{400.0f, 300.0f}));
}

TEST_F(FrameUpdate, AGestureHoldsThePanInertia) {
  struct Case {
    input::InputSource source;
    int touches;
    bool pan_drag;
    bool coasts;
  };
  // With the mouse a pan anchor holds the inertia, and with touch two fingers do, while one finger
  // does not. An undetermined source coasts even with both present.
  const Case cases[] = {
      {input::InputSource::Mouse, 0, false, true},       {input::InputSource::Mouse, 0, true, false},
      {input::InputSource::Touch, 1, false, true},       {input::InputSource::Touch, 2, false, false},
      {input::InputSource::Undetermined, 2, true, true},
  };
  for (const Case& c : cases) {
    // A fresh core for each case, so that touches, anchor and velocity from the previous one
    // cannot leak in.
    AppCore gesture_core = AppCore::start(default_board(), Instant{});
    gesture_core.input.input_source = c.source;
    for (int id = 1; id <= c.touches; ++id) gesture_core.input.touches.set(static_cast<uint64_t>(id), {});
    if (c.pan_drag) gesture_core.input.pan_anchor = Vec2{5.0f, 5.0f};
    gesture_core.sim.camera.pan_velocity = {6.0f, 0.0f};
    const float x = gesture_core.sim.camera.centre.x;
    gesture_core.update_frame(FrameTimes{0.1f, 0.1f}, Instant{});
    EXPECT_EQ(gesture_core.sim.camera.centre.x != x, c.coasts)
        << static_cast<int>(c.source) << " " << c.touches << " " << c.pan_drag;
  }
}

}  // namespace
}  // namespace sim_shell::runtime
