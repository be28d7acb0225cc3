/*
 * Checks the per-window state behind the program: frame timing, display density, orientation,
 * loading a board, and the AppCore steps for input, autosave and presenting. Most AppCore tests
 * start a core on a small board, change it through apply_commands or its public fields, and look
 * at what the next call returns. Rendering goes to a FakeRenderContext that plays back queued
 * results and records the frames and resizes it receives.
 */
#include "sim_shell/runtime/core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "../platform/scratch_dir.h"
#include "fake_window_shell.h"
#include "sim_core/board/json.h"
#include "sim_shell/runtime/default_board.h"

namespace sim_shell::runtime {
namespace {

using fakes::FakeRenderContext;
using sim_core::board::Board;
using sim_core::board::TraceStep;
using sim_core::sim::Command;
using testing::LogCapture;

// Both ends are included, and each cell connects only to neighbours within the line: for x 0 to 2
// the masks are East, West and East, then West. With x0 equal to x1 the single cell has no
// connections.
Board metal_line(int32_t x0, int32_t x1, int32_t y) {
  Board board;
  for (int32_t x = x0; x <= x1; ++x) {
    uint8_t connections = 0;
    if (x > x0) connections |= sim_core::cell::kWest;
    if (x < x1) connections |= sim_core::cell::kEast;
    EXPECT_TRUE(board.paint_metal_trace(TraceStep{{x, y}, connections}).has_value());
  }
  return board;
}

// Goes through the command path, so unlike painting the board directly it leaves an undo entry.
Command paint_metal_at(int32_t x, int32_t y) {
  return sim_core::sim::commands::ApplyEdits{
      {sim_core::board::edits::PaintMetalTrace{{TraceStep{{x, y}, sim_core::cell::kEast}}}}};
}

TEST(FrameTimes, StallsBecomeOneSixtiethAndBackwardsClocksGiveZero) {
  // An hour past the clock's epoch keeps the instant half a second earlier above zero too.
  const Instant start = Instant{} + std::chrono::hours(1);
  struct Case {
    double seconds;
    float raw_dt;
    float frame_dt;
  };
  // raw_dt only loses negative values. frame_dt is also capped: 0.05 s and 0.1 s both become 1/30,
  // but anything above 0.1 s is taken as a stall and becomes 1/60, so 0.1001 s gives a shorter
  // step than 0.1 s.
  const Case cases[] = {
      {-0.5, 0.0f, 0.0f},           {0.0, 0.0f, 0.0f},
      {0.01, 0.01f, 0.01f},         {0.05, 0.05f, 1.0f / 30.0f},
      {0.1, 0.1f, 1.0f / 30.0f},    {0.1001, 0.1001f, 1.0f / 60.0f},
      {2.0, 2.0f, 1.0f / 60.0f},
  };
  for (const Case& c : cases) {
    // The cast rounds to whole clock ticks, which is why the results are compared with
    // EXPECT_FLOAT_EQ.
    const auto offset = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.seconds));
    const FrameTimes times = measure_frame_times(start, start + offset);
    EXPECT_FLOAT_EQ(times.raw_dt, c.raw_dt) << c.seconds;
    EXPECT_FLOAT_EQ(times.frame_dt, c.frame_dt) << c.seconds;
  }
}

TEST(Density, ClampsTheScaleFactorToOneThroughFour) {
  const double inf = std::numeric_limits<double>::infinity();
  // NaN needs its own care: it compares false with both bounds, so a plain clamp would let it
  // through instead of giving 1.
  const std::pair<double, float> cases[] = {{0.5, 1.0f},  {1.0, 1.0f},  {1.5, 1.5f}, {8.0, 4.0f},
                                            {std::nan(""), 1.0f}, {inf, 4.0f}, {-inf, 1.0f}};
  for (const auto& [scale, density] : cases) EXPECT_EQ(density_from_scale_factor(scale), density) << scale;
}

TEST(Portrait, AtLeastAsTallAsWideOrNoWidth) {
  // The zero-height rows behave as if the height were at least 1: width 1 still counts as
  // portrait, width 2 does not.
  const std::pair<PhysicalSize, bool> cases[] = {
      {{500, 500}, true}, {{501, 500}, false}, {{0, 500}, true},
      {{0, 0}, true},     {{1, 0}, true},      {{2, 0}, false},
  };
  for (const auto& [size, portrait] : cases) {
    EXPECT_EQ(is_portrait(size), portrait) << size.width << " x " << size.height;
  }
}

TEST(LoadBoardIntoSim, FramesTheBoardAndStartsIt) {
  sim_core::sim::SimState sim;
  // Values unlike the defaults, so that the comparison with a fresh Camera shows that zoom and pan
  // velocity are reset as well as the centre.
  sim.camera.zoom = 40.0f;
  sim.camera.pan_velocity = {3.0f, 4.0f};
  load_board_into_sim(sim, Board{}, true);
  EXPECT_EQ(sim.camera.centre, (sim_core::camera::Vec2{0.0f, 0.0f}));
  EXPECT_EQ(sim.camera, sim_core::camera::Camera{});
  EXPECT_TRUE(sim.running);
  EXPECT_FALSE(sim.paused);

  // The built-in board spans cells x -2..7, y 0..2.
  load_board_into_sim(sim, default_board(), true);
  // Cell centres lie at twice their coordinates: the middle of -2..7 is 2.5 and of 0..2 is 1,
  // which gives (5, 2).
  EXPECT_EQ(sim.camera.centre, (sim_core::camera::Vec2{5.0f, 2.0f}));
  EXPECT_EQ(sim.camera.zoom, 22.6f);
}

TEST(LoadBoardIntoSim, ReplacesTheHistoryAndAdvancesTheRevision) {
  sim_core::sim::SimState sim;
  load_board_into_sim(sim, metal_line(0, 2, 0), true);
  sim_core::sim::apply_commands(sim, {paint_metal_at(5, 5)});
  // Without an entry here, the empty stack after the second load would prove nothing.
  ASSERT_FALSE(sim.undo_stack.empty());
  const uint64_t before = sim.board.revision();

  // The last argument chooses between running and paused; false must also stop the simulation that
  // the first load started.
  load_board_into_sim(sim, metal_line(-3, -2, 1), false);
  EXPECT_GT(sim.board.revision(), before);
  EXPECT_TRUE(sim.undo_stack.empty());
  EXPECT_EQ(sim.board.size(), 2u);
  EXPECT_TRUE(sim.paused);
  EXPECT_FALSE(sim.running);
  // Cells -3 and -2 have their middle at -2.5, doubled to -5; row 1 becomes 2.
  EXPECT_EQ(sim.camera.centre, (sim_core::camera::Vec2{-5.0f, 2.0f}));
}

TEST(AppCoreStart, RunsTheBoardAndCountsItAsSaved) {
  const Instant now = Instant{} + std::chrono::seconds(7);
  AppCore core = AppCore::start(default_board(), now);
  EXPECT_EQ(core.last_frame_at, now);
  EXPECT_TRUE(core.sim.running);
  EXPECT_EQ(core.sim.board.size(), default_board().size());
  // A board that has just been loaded counts as saved, so starting the program does not write an
  // autosave until an edit moves the revision on.
  EXPECT_EQ(core.last_saved_revision, core.sim.board.revision());
  EXPECT_EQ(core.take_pending_autosave(), std::nullopt);
}

TEST(AppCoreInputContext, ReflectsTheCoreAndTheSurface) {
  AppCore core = AppCore::start(metal_line(0, 1, 0), Instant{});
  const input::InputContext before = core.input_context();
  // Without a render context the viewport falls back to 800 by 600; later it follows the context's
  // size.
  EXPECT_EQ(before.viewport_width, 800.0f);
  EXPECT_EQ(before.viewport_height, 600.0f);
  // Addresses are compared, not contents: the context refers to the core's own board and camera,
  // so it must not outlive the core.
  EXPECT_EQ(before.board, &core.sim.board);
  EXPECT_EQ(&before.camera, &core.sim.camera);
  EXPECT_FALSE(before.input_blocked);
  EXPECT_TRUE(before.sim_running);
  EXPECT_FALSE(before.can_undo);

  auto render = std::make_unique<FakeRenderContext>();
  render->size = {1920, 1080};
  core.gpu_ready(std::move(render));
  core.portrait = true;
  core.density = 2.0f;
  sim_core::sim::apply_commands(core.sim, {paint_metal_at(4, 4)});
  const input::InputContext context = core.input_context();
  EXPECT_EQ(context.viewport_width, 1920.0f);
  EXPECT_EQ(context.viewport_height, 1080.0f);
  // Input is blocked because the core was set to portrait above.
  EXPECT_TRUE(context.input_blocked);
  EXPECT_EQ(context.density, 2.0f);
  EXPECT_TRUE(context.can_undo);
  EXPECT_FALSE(context.can_redo);
}

TEST(TakePendingAutosave, OneJobPerUnsavedRevision) {
  AppCore core = AppCore::start(metal_line(0, 1, 0), Instant{});
  sim_core::sim::apply_commands(core.sim, {paint_metal_at(3, 3)});
  const uint64_t revision = core.sim.board.revision();

  // Switched off, the call must leave no pending mark, or this revision would be skipped once
  // autosave is back on.
  core.autosave_enabled = false;
  EXPECT_EQ(core.take_pending_autosave(), std::nullopt);
  EXPECT_EQ(core.pending_autosave_revision, std::nullopt);

  core.autosave_enabled = true;
  const std::optional<PendingAutosave> job = core.take_pending_autosave();
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->revision, revision);
  EXPECT_EQ(job->text, sim_core::board::to_json(core.sim.board));
  // The mark is what stops a second job for the same revision while the first is still being
  // written.
  EXPECT_EQ(core.pending_autosave_revision, revision);
  // Already handed out.
  EXPECT_EQ(core.take_pending_autosave(), std::nullopt);

  // The state after a finished save: nothing pending, and the saved revision equal to the board's.
  core.pending_autosave_revision.reset();
  core.last_saved_revision = revision;
  EXPECT_EQ(core.take_pending_autosave(), std::nullopt);
}

TEST(PresentResult, ReconfiguresAfterASuboptimalOrLostSurface) {
  struct Case {
    const char* name;
    FrameResult result;
    PhysicalSize window;
    bool resized;
    const char* warning;
  };
  // Equal to the fake context's default size, so a suboptimal frame at this window size asks for
  // no resize.
  const PhysicalSize same{1280, 720};
  const PhysicalSize other{1000, 700};
  // A resize needs both a reason (a suboptimal frame, or an error whose flag is true) and a window
  // size that differs. Errors log a warning; a suboptimal frame stays silent.
  const Case cases[] = {
      {"presented", FrameStatus::Presented, other, false, nullptr},
      {"skipped", FrameStatus::Skipped, other, false, nullptr},
      {"suboptimal", FrameStatus::PresentedSuboptimal, other, true, nullptr},
      {"suboptimal at the configured size", FrameStatus::PresentedSuboptimal, same, false, nullptr},
      {"surface lost", sim_core::Unexpected{RenderError{"surface lost or outdated", true}}, other, true,
       "WARN sim_shell::runtime::core frame render failed: surface lost or outdated"},
      {"other error", sim_core::Unexpected{RenderError{"vertex buffer upload failed", false}}, other, false,
       "WARN sim_shell::runtime::core frame render failed: vertex buffer upload failed"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    AppCore core;
    auto owned = std::make_unique<FakeRenderContext>();
    // Taken before the move, because the core owns the context afterwards; the pointer stays good
    // while the core keeps that context.
    FakeRenderContext* render = owned.get();
    core.gpu_ready(std::move(owned));
    core.present_result(c.result, c.window);
    if (c.resized) {
      EXPECT_EQ(render->resizes, (std::vector<SurfaceSize>{{c.window.width, c.window.height}})) << c.name;
    } else {
      EXPECT_TRUE(render->resizes.empty()) << c.name;
    }
    if (c.warning != nullptr) {
      EXPECT_EQ(log.lines, std::vector<std::string>{c.warning}) << c.name;
    } else {
      EXPECT_TRUE(log.lines.empty()) << c.name;
    }
  }
}

TEST(Present, HandsTheFrameToTheRendererAndReactsToItsOutcome) {
  AppCore core = AppCore::start(metal_line(0, 1, 0), Instant{});
  auto owned = std::make_unique<FakeRenderContext>();
  FakeRenderContext* render = owned.get();
  // Queued for the first present call, so that frame fails as a lost surface.
  render->results.push_back(sim_core::Unexpected{RenderError{"surface lost or outdated", true}});
  core.gpu_ready(std::move(owned));
  core.density = 1.5f;

  LogCapture log;
  core.present(PhysicalSize{1600, 900});
  ASSERT_EQ(render->frames.size(), 1u);
  EXPECT_FALSE(render->frames[0].overlay_only);
  // The frame is drawn at the context's 1280 by 720, not the window's 1600 by 900; the resize
  // comes only after the result is known.
  EXPECT_EQ(render->frames[0].viewport_width, 1280.0f);
  EXPECT_EQ(render->frames[0].viewport_height, 720.0f);
  EXPECT_EQ(render->frames[0].scene, &core.sim);
  EXPECT_EQ(render->frames[0].density, 1.5f);
  EXPECT_EQ(render->resizes, (std::vector<SurfaceSize>{{1600, 900}}));
  EXPECT_EQ(log.lines.size(), 1u);

  core.portrait = true;
  core.present(PhysicalSize{1600, 900});
  ASSERT_EQ(render->frames.size(), 2u);
  // In portrait the renderer is still called, but asked for the overlay alone.
  EXPECT_TRUE(render->frames[1].overlay_only);
}

TEST(GpuReady, ReplacesThePreviousContext) {
  AppCore core;
  auto first = std::make_unique<FakeRenderContext>();
  first->size = {10, 10};
  core.gpu_ready(std::move(first));
  auto second = std::make_unique<FakeRenderContext>();
  second->size = {20, 30};
  core.gpu_ready(std::move(second));
  // The viewport is read from the current context, so the second size shows that the first context
  // was replaced.
  EXPECT_EQ(core.viewport().width, 20.0f);
  EXPECT_EQ(core.viewport().height, 30.0f);
}

}  // namespace
}  // namespace sim_shell::runtime
