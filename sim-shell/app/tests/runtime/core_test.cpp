/*
 * Checks the core beneath App: frame timing, screen density, orientation, loading a board, the
 * autosave hand-out and what each frame gives to the renderer. No window or event loop takes part;
 * tests change the core's public state and call it directly. Where drawing matters, a fake render
 * context is moved into the core by `gpu_ready`, and the test keeps a raw pointer to read the
 * frames and resizes it recorded. That pointer is good only while the core holds the context.
 */
#include "sim_shell/runtime/core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_window_shell.h"
#include "scratch_dir.h"
#include "sim_core/board/json.h"
#include "sim_shell/runtime/default_board.h"

namespace sim_shell::runtime {
namespace {

using fakes::FakeRenderContext;
using sim_core::board::Board;
using sim_core::board::TraceStep;
using sim_core::sim::Command;
using testing::LogCapture;

// Both ends are included, and each cell connects only to neighbours within the line: 0 to 2 gives
// east, east and west, west. With x0 equal to x1 the single cell has no connections, and with x0
// above x1 the board stays empty.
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

Command paint_metal_at(int32_t x, int32_t y) {
  return sim_core::sim::commands::ApplyEdits{
      {sim_core::board::edits::PaintMetalTrace{{TraceStep{{x, y}, sim_core::cell::kEast}}}}};
}

TEST(FrameTimes, StallsBecomeOneSixtiethAndBackwardsClocksGiveZero) {
  // An hour past the epoch, so the case that steps backwards still lies at a positive time.
  const Instant start = Instant{} + std::chrono::hours(1);
  struct Case {
    double seconds;
    float raw_dt;
    float frame_dt;
  };
  // `raw_dt` is the elapsed time, with negatives raised to zero. `frame_dt` is capped at 1/30 up
  // to and including 0.1 s, and beyond that the gap counts as a stall worth one frame of 1/60:
  // 0.05 gives 1/30, 0.1 still 1/30, 0.1001 gives 1/60.
  const Case cases[] = {
      {-0.5, 0.0f, 0.0f},          {0.0, 0.0f, 0.0f},         {0.01, 0.01f, 0.01f},
      {0.05, 0.05f, 1.0f / 30.0f}, {0.1, 0.1f, 1.0f / 30.0f}, {0.1001, 0.1001f, 1.0f / 60.0f},
      {2.0, 2.0f, 1.0f / 60.0f},
  };
  for (const Case& c : cases) {
    // The cast drops whatever is finer than a clock tick, one reason the results are compared as
    // nearly equal floats.
    const auto offset = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.seconds));
    const FrameTimes times = measure_frame_times(start, start + offset);
    EXPECT_FLOAT_EQ(times.raw_dt, c.raw_dt) << c.seconds;
    EXPECT_FLOAT_EQ(times.frame_dt, c.frame_dt) << c.seconds;
  }
}

TEST(Density, ClampsTheScaleFactorToOneThroughFour) {
  const double inf = std::numeric_limits<double>::infinity();
  // NaN needs its own row because its comparisons are all false, so a plain clamp would let it
  // through; it has to come out as 1. The infinities go to the nearest bound.
  const std::pair<double, float> cases[] = {{0.5, 1.0f},          {1.0, 1.0f}, {1.5, 1.5f}, {8.0, 4.0f},
                                            {std::nan(""), 1.0f}, {inf, 4.0f}, {-inf, 1.0f}};
  for (const auto& [scale, density] : cases) EXPECT_EQ(density_from_scale_factor(scale), density) << scale;
}

TEST(Portrait, AtLeastAsTallAsWideOrNoWidth) {
  // Equal sides count as portrait. A height of zero acts like a height of one here: 1 x 0 is
  // portrait, 2 x 0 is not.
  const std::pair<PhysicalSize, bool> cases[] = {
      {{500, 500}, true}, {{501, 500}, false}, {{0, 500}, true}, {{0, 0}, true}, {{1, 0}, true}, {{2, 0}, false},
  };
  for (const auto& [size, portrait] : cases) {
    EXPECT_EQ(is_portrait(size), portrait) << size.width << " x " << size.height;
  }
}

TEST(LoadBoardIntoSim, FramesTheBoardAndStartsIt) {
  sim_core::sim::SimState sim;
  // Moves the camera off its defaults first. An empty board has nothing to frame, so loading it
  // must put the whole camera back, pan velocity included.
  sim.camera.zoom = 40.0f;
  sim.camera.pan_velocity = {3.0f, 4.0f};
  load_board_into_sim(sim, Board{}, true);
  EXPECT_EQ(sim.camera.centre, (sim_core::camera::Vec2{0.0f, 0.0f}));
  EXPECT_EQ(sim.camera, sim_core::camera::Camera{});
  EXPECT_TRUE(sim.running);
  EXPECT_FALSE(sim.paused);

  // The built-in board spans cells x -2..7, y 0..2.
  load_board_into_sim(sim, default_board(), true);
  // The camera works in units of half a cell: the middle of columns -2 to 7 is 2.5, which gives 5,
  // and the middle of rows 0 to 2 is 1, which gives 2.
  EXPECT_EQ(sim.camera.centre, (sim_core::camera::Vec2{5.0f, 2.0f}));
  EXPECT_EQ(sim.camera.zoom, 22.6f);
}

TEST(LoadBoardIntoSim, ReplacesTheHistoryAndAdvancesTheRevision) {
  sim_core::sim::SimState sim;
  load_board_into_sim(sim, metal_line(0, 2, 0), true);
  sim_core::sim::apply_commands(sim, {paint_metal_at(5, 5)});
  ASSERT_FALSE(sim.undo_stack.empty());
  const uint64_t before = sim.board.revision();

  load_board_into_sim(sim, metal_line(-3, -2, 1), false);
  // The revision must go up, not start over: autosave compares revisions to find unsaved work, and
  // a repeated number could pass a new board off as saved.
  EXPECT_GT(sim.board.revision(), before);
  EXPECT_TRUE(sim.undo_stack.empty());
  EXPECT_EQ(sim.board.size(), 2u);
  // Passing false loads the board paused as well as not running.
  EXPECT_TRUE(sim.paused);
  EXPECT_FALSE(sim.running);
  // Columns -3 and -2 have their middle at -2.5, and row 1 doubles to 2.
  EXPECT_EQ(sim.camera.centre, (sim_core::camera::Vec2{-5.0f, 2.0f}));
}

TEST(ShelfPanelOverlay, NoPortLabelShowsThroughTheOpenPanel) {
  AppCore core = AppCore::start(default_board(), Instant{});
  // Strict comparisons, so boxes that only share an edge do not overlap.
  const auto overlaps = [](const sim_core::Rect& a, const sim_core::Rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
  };
  // The picker is filled only to learn where the panel would lie, then emptied again so that the
  // labels are first placed without it.
  core.input.shelf.picker = std::vector<input::BlockPickerEntry>(8, input::BlockPickerEntry{"gate", true});
  const Viewport view = core.viewport();
  const sim_core::Rect panel = input::shelf_panel_layout(core.input.shelf, view.width, view.height, core.density).panel;
  core.input.shelf = {};
  size_t covered = 0;
  // `frame_input` is also what places the labels, so it has to run before `placed` is read.
  EXPECT_FALSE(core.frame_input().board_labels.empty());
  for (const PlacedPortLabel& label : core.port_labels.placed()) covered += overlaps(label.box, panel) ? 1 : 0;
  // Guards the second half: if the panel covered no label to begin with, finding none under it
  // would mean nothing.
  ASSERT_GT(covered, 0u) << "the panel would cover some of the built-in board's labels";

  core.input.shelf.picker = std::vector<input::BlockPickerEntry>(8, input::BlockPickerEntry{"gate", true});
  // Called for its effect alone, to place the labels again with the panel open.
  core.frame_input();
  for (const PlacedPortLabel& label : core.port_labels.placed()) {
    EXPECT_FALSE(overlaps(label.box, panel)) << label.port.x << "," << label.port.y;
  }
}

TEST(AppCoreStart, RunsTheBoardAndCountsItAsSaved) {
  // Any time other than the default, so `last_frame_at` cannot match by chance.
  const Instant now = Instant{} + std::chrono::seconds(7);
  AppCore core = AppCore::start(default_board(), now);
  EXPECT_EQ(core.last_frame_at, now);
  EXPECT_TRUE(core.sim.running);
  EXPECT_EQ(core.sim.board.size(), default_board().size());
  EXPECT_EQ(core.last_saved_revision, core.sim.board.revision());
  // A board just started counts as saved, so opening the app writes nothing until something
  // changes.
  EXPECT_EQ(core.take_pending_autosave(), std::nullopt);
}

TEST(AppCoreInputContext, ReflectsTheCoreAndTheSurface) {
  AppCore core = AppCore::start(metal_line(0, 1, 0), Instant{});
  const input::InputContext before = core.input_context();
  // Without a render context the viewport falls back to 800 x 600.
  EXPECT_EQ(before.viewport_width, 800.0f);
  EXPECT_EQ(before.viewport_height, 600.0f);
  // The context points at the core's own board and camera, not at copies, so it must not outlive
  // the core.
  EXPECT_EQ(before.board, &core.sim.board);
  EXPECT_EQ(&before.camera, &core.sim.camera);
  EXPECT_FALSE(before.input_blocked);
  EXPECT_TRUE(before.sim_running);
  EXPECT_FALSE(before.can_undo);

  auto render = std::make_unique<FakeRenderContext>();
  render->size = {1920, 1080};
  core.gpu_ready(std::move(render));
  // Portrait blocks input, as the landscape message then covers the editor.
  core.portrait = true;
  core.density = 2.0f;
  sim_core::sim::apply_commands(core.sim, {paint_metal_at(4, 4)});
  const input::InputContext context = core.input_context();
  EXPECT_EQ(context.viewport_width, 1920.0f);
  EXPECT_EQ(context.viewport_height, 1080.0f);
  EXPECT_TRUE(context.input_blocked);
  EXPECT_EQ(context.density, 2.0f);
  EXPECT_TRUE(context.can_undo);
  EXPECT_FALSE(context.can_redo);
}

TEST(TakePendingAutosave, OneJobPerUnsavedRevision) {
  AppCore core = AppCore::start(metal_line(0, 1, 0), Instant{});
  sim_core::sim::apply_commands(core.sim, {paint_metal_at(3, 3)});
  const uint64_t revision = core.sim.board.revision();

  core.autosave_enabled = false;
  EXPECT_EQ(core.take_pending_autosave(), std::nullopt);
  // Being switched off must not mark the revision as handed out, or turning autosave on again
  // would find nothing to save.
  EXPECT_EQ(core.pending_autosave_revision, std::nullopt);

  core.autosave_enabled = true;
  const std::optional<PendingAutosave> job = core.take_pending_autosave();
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->revision, revision);
  const std::string saved_text = sim_core::board::to_json(core.sim.board);
  EXPECT_EQ(sim_core::board::to_json(*job->board), saved_text);
  // Noting the revision as pending is what makes the next call return nothing while this save is
  // still under way.
  EXPECT_EQ(core.pending_autosave_revision, revision);
  // Already handed out.
  EXPECT_EQ(core.take_pending_autosave(), std::nullopt);
  // The job holds a snapshot: later edits never reach the text the save thread writes.
  sim_core::sim::apply_commands(core.sim, {paint_metal_at(5, 5)});
  EXPECT_EQ(sim_core::board::to_json(*job->board), saved_text);
  EXPECT_EQ(job->board->revision(), revision);

  // Sets both fields by hand to the state in which everything is saved and no job is out.
  core.pending_autosave_revision.reset();
  core.last_saved_revision = core.sim.board.revision();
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
  const PhysicalSize same{1280, 720};
  const PhysicalSize other{1000, 700};
  // A suboptimal frame reconfigures the surface only if the window's size differs from the
  // configured one, or it would do so again on every frame. A skipped frame and an unrelated error
  // leave the surface alone even when the sizes differ.
  const Case cases[] = {
      {"presented", FrameOutcome::Presented, other, false, nullptr},
      {"skipped", FrameOutcome::Skipped, other, false, nullptr},
      {"suboptimal", FrameOutcome::PresentedSuboptimal, other, true, nullptr},
      {"suboptimal at the configured size", FrameOutcome::PresentedSuboptimal, same, false, nullptr},
      {"surface lost", sim_core::Unexpected{RenderError{RenderErrorKind::SurfaceLost, ""}}, other, true,
       "WARN sim_shell::runtime::core frame render failed: surface lost or outdated"},
      {"other error", sim_core::Unexpected{RenderError{RenderErrorKind::VertexUpload, ""}}, other, false,
       "WARN sim_shell::runtime::core frame render failed: vertex buffer upload failed"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    AppCore core;
    auto owned = std::make_unique<FakeRenderContext>();
    // Taken before ownership moves into the core; afterwards `owned` is empty.
    FakeRenderContext* render = owned.get();
    core.gpu_ready(std::move(owned));
    core.present_result(c.result, c.window);
    if (c.resized) {
      // The whole list is compared, so a second resize for the same frame would fail too.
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
  // Queues the result of the next frame, so one call to `present` covers both the hand-over and
  // the reaction to a lost surface.
  render->results.push_back(sim_core::Unexpected{RenderError{RenderErrorKind::SurfaceLost, ""}});
  core.gpu_ready(std::move(owned));
  core.density = 1.5f;

  LogCapture log;
  core.present(PhysicalSize{1600, 900});
  ASSERT_EQ(render->frames.size(), 1u);
  EXPECT_FALSE(render->frames[0].overlay_only);
  // The renderer gets the core's own simulation state by pointer, not a copy.
  EXPECT_EQ(render->frames[0].scene, &core.sim);
  EXPECT_EQ(render->frames[0].density, 1.5f);
  EXPECT_TRUE(render->frames[0].quads.empty());
  EXPECT_TRUE(render->frames[0].text_blocks.empty());
  // The new size is the one passed to `present`, not the size the surface had.
  EXPECT_EQ(render->resizes, (std::vector<SurfaceSize>{{1600, 900}}));
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"WARN sim_shell::runtime::core frame render failed: surface lost or outdated"});
}

TEST(Present, PortraitCoversTheWindowWithTheLandscapeMessage) {
  struct Case {
    SurfaceSize size;
    float font_size;
  };
  // The font follows the shorter side within 14..36 pixels.
  const Case cases[] = {{{600, 800}, 27.0f}, {{200, 300}, 14.0f}, {{1000, 1000}, 36.0f}};
  for (const Case& c : cases) {
    AppCore core = AppCore::start(metal_line(0, 1, 0), Instant{});
    auto owned = std::make_unique<FakeRenderContext>();
    owned->size = c.size;
    FakeRenderContext* render = owned.get();
    core.gpu_ready(std::move(owned));
    core.portrait = true;
    core.present(PhysicalSize{c.size.width, c.size.height});
    // The second frame is the one checked: a message carried over from the first would show up as
    // two quads or two text blocks.
    core.present(PhysicalSize{c.size.width, c.size.height});

    ASSERT_EQ(render->frames.size(), 2u);
    const FakeRenderContext::Frame& frame = render->frames[1];
    const float w = static_cast<float>(c.size.width);
    const float h = static_cast<float>(c.size.height);
    EXPECT_TRUE(frame.overlay_only);
    // 27 is 0.045 of 600. At that rate 200 would give 9, which is raised to 14, and 1000 would
    // give 45, which is cut to 36.
    ASSERT_EQ(frame.quads.size(), 1u);
    EXPECT_EQ(frame.quads[0].r, 0.05f);
    EXPECT_EQ(frame.quads[0].g, 0.07f);
    EXPECT_EQ(frame.quads[0].b, 0.09f);
    EXPECT_EQ(frame.quads[0].a, 0.92f);
    EXPECT_EQ(frame.quads[0].rect.x0, 0.0f);
    EXPECT_EQ(frame.quads[0].rect.y0, 0.0f);
    EXPECT_EQ(frame.quads[0].rect.x1, w);
    EXPECT_EQ(frame.quads[0].rect.y1, h);
    EXPECT_EQ(frame.quads[0].corner_radius, 0.0f);
    ASSERT_EQ(frame.text_blocks.size(), 1u);
    const sim_render::frame::OverlayTextBlock& block = frame.text_blocks[0];
    EXPECT_EQ(block.text, "Switch to landscape mode to play.");
    // The box keeps 8% of the width free on each side and spans the middle 30% of the height: at
    // 600 x 800 it runs from 48 to 552 across and from 280 to 520 down.
    EXPECT_FLOAT_EQ(block.x0, 0.08f * w);
    EXPECT_FLOAT_EQ(block.x1, 0.92f * w);
    EXPECT_FLOAT_EQ(block.y0, 0.35f * h);
    EXPECT_FLOAT_EQ(block.y1, 0.65f * h);
    EXPECT_FLOAT_EQ(block.font_size, c.font_size) << c.size.width << " x " << c.size.height;
    EXPECT_EQ(block.opacity, 1.0f);
    EXPECT_EQ(block.ordering_id, 0u);
    EXPECT_EQ(block.wrap, 1u);
    EXPECT_EQ(block.align_h, 1u);  // centred
    EXPECT_EQ(block.align_v, 1u);  // middle
  }
}

TEST(Present, HoverAndToolboxOpacityFollowTheEditor) {
  AppCore core = AppCore::start(metal_line(0, 1, 0), Instant{});
  FakeRenderContext* render = nullptr;
  {
    auto owned = std::make_unique<FakeRenderContext>();
    render = owned.get();
    core.gpu_ready(std::move(owned));
  }
  const sim_core::cell::Cell cell{3, 4};

  // Hovered cell: pulses between 0.72 and 1.0 with the hover time.
  core.input.hover.cell = cell;
  core.input.hover.time = 0.0f;
  core.present(PhysicalSize{1280, 720});
  // A quarter of a sine wave, where the pulse is at its peak.
  core.input.hover.time = 1.5707964f;
  core.present(PhysicalSize{1280, 720});
  // The refused-placement marker wins over the hover and draws as invalid at full strength.
  core.input.invalid_place = {true, {5, 6}};
  core.present(PhysicalSize{1280, 720});
  // No hover at all.
  core.input.invalid_place.flag = false;
  // The hovered cell has to be cleared as well; with only the marker gone, the hover would be
  // drawn again.
  core.input.hover.cell.reset();
  core.present(PhysicalSize{1280, 720});

  ASSERT_EQ(render->frames.size(), 4u);
  ASSERT_TRUE(render->frames[0].hover.has_value());
  EXPECT_EQ(render->frames[0].hover->cell, cell);
  // At time zero the pulse is halfway between its bounds: (0.72 + 1.0) / 2.
  EXPECT_FLOAT_EQ(render->frames[0].hover->intensity, 0.86f);
  EXPECT_TRUE(render->frames[0].hover->valid);
  ASSERT_TRUE(render->frames[1].hover.has_value());
  EXPECT_FLOAT_EQ(render->frames[1].hover->intensity, 1.0f);
  ASSERT_TRUE(render->frames[2].hover.has_value());
  EXPECT_EQ(render->frames[2].hover->cell, (sim_core::cell::Cell{5, 6}));
  EXPECT_EQ(render->frames[2].hover->intensity, 1.0f);
  EXPECT_FALSE(render->frames[2].hover->valid);
  EXPECT_FALSE(render->frames[3].hover.has_value());

  // The toolbox dims while the zoom eases, during a pan drag and during an Interact drag.
  struct Case {
    const char* name;
    float zoom_target_offset;
    bool pan;
    bool interact_drag;
    float opacity;
  };
  const Case cases[] = {
      {"settled", 0.0f, false, false, 1.0f},      {"almost settled", 0.049f, false, false, 1.0f},
      {"easing", 0.06f, false, false, 0.5f},      {"pan drag", 0.0f, true, false, 0.5f},
      {"interact drag", 0.0f, false, true, 0.5f},
  };
  // Each round sets every input the opacity depends on, so nothing is left over from the case
  // before. An offset of 0.049 counts as settled and 0.06 as still easing.
  for (const Case& c : cases) {
    core.sim.camera.zoom_target = core.sim.camera.zoom + c.zoom_target_offset;
    core.input.input_source = input::InputSource::Mouse;
    core.input.pan_anchor = c.pan ? std::optional<sim_core::camera::Vec2>(sim_core::camera::Vec2{1, 1}) : std::nullopt;
    core.input.interact_press.state =
        c.interact_drag ? input::InteractPressState::Dragging : input::InteractPressState::Idle;
    core.present(PhysicalSize{1280, 720});
    EXPECT_EQ(render->frames.back().toolbox_opacity, c.opacity) << c.name;
  }
}

TEST(GpuReady, ReplacesThePreviousContext) {
  AppCore core;
  auto first = std::make_unique<FakeRenderContext>();
  // No side is shared between the two sizes, so the viewport shows which context the core is
  // using.
  first->size = {10, 10};
  core.gpu_ready(std::move(first));
  auto second = std::make_unique<FakeRenderContext>();
  second->size = {20, 30};
  core.gpu_ready(std::move(second));
  EXPECT_EQ(core.viewport().width, 20.0f);
  EXPECT_EQ(core.viewport().height, 30.0f);
}

}  // namespace
}  // namespace sim_shell::runtime
