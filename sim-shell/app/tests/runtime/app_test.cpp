/*
 * Drives App by hand through window events, user events and loop callbacks, with a fake shell,
 * window, renderer and event proxy and a clock that moves when told to. GPU start-up and file
 * saves report back through events posted to the proxy, and a report has no effect on the App
 * until the test delivers it, so a test can act while work is still pending. Edits are queued as
 * commands and reach the board when a frame runs. A test therefore usually starts the App, queues
 * an edit, sends an event that runs a frame, and delivers the report.
 */
#include "sim_shell/runtime/app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_window_shell.h"
#include "scratch_dir.h"
#include "sim_core/board/generate.h"
#include "sim_core/board/json.h"
#include "sim_shell/input/shelf_panel.h"
#include "sim_shell/input/toolbox_bridge.h"
#include "sim_shell/platform/autosave_store.h"
#include "sim_shell/probes/probe_set.h"
#include "sim_shell/probes/probe_store.h"
#include "sim_shell/runtime/autosave.h"
#include "sim_shell/runtime/default_board.h"
#include "sim_shell/toolbox/toolbox_click.h"

namespace sim_shell::runtime {
namespace {

using fakes::FakeRenderContext;
using input::LogicalKey;
using input::MouseButton;
using input::NamedKey;
using input::ScrollUnit;
using input::TouchPhase;
using input::UiCursor;
using sim_core::board::Board;
using sim_core::board::TraceStep;
using testing::LogCapture;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;
namespace we = window_events;
namespace ue = user_events;

// Builds an edit of a single metal cell. Tests push it onto the command queue and watch whether
// the queue empties and the board's revision moves, which shows whether a frame did its update.
sim_core::sim::Command paint_metal_at(int32_t x, int32_t y) {
  return sim_core::sim::commands::ApplyEdits{
      {sim_core::board::edits::PaintMetalTrace{{TraceStep{{x, y}, sim_core::cell::kEast}}}}};
}

// The middle cell connects both ways and the end cells inwards, giving one joined line. Its size
// of 3 is easy to tell from the built-in board when a restore swaps one for the other.
Board three_cell_line() {
  Board board;
  board.paint_metal_trace(TraceStep{{0, 0}, sim_core::cell::kEast});
  board.paint_metal_trace(TraceStep{{1, 0}, sim_core::cell::kEast | sim_core::cell::kWest});
  board.paint_metal_trace(TraceStep{{2, 0}, sim_core::cell::kWest});
  return board;
}

class AppTest : public ::testing::Test {
 protected:
  // Builds an App that has not been resumed: no window exists yet and no GPU start-up has run. The
  // autosave path lies in a subdirectory of the scratch directory that the fixture itself does not
  // create.
  std::unique_ptr<App> make_app(Board board = default_board()) {
    AppDependencies deps;
    deps.now = clock.source();
    // The lambda captures the fixture, so the fixture's fields have to outlive the App; they do,
    // because the App is a local of the test body. The counter and the window it records show how
    // often and for what start-up ran.
    deps.create_render_context = [this](std::shared_ptr<Window> window) {
      ++gpu_starts;
      gpu_window = window;
      // The fake window has no native handles, so the real factory fails on it.
      if (!gpu_succeeds) return create_render_context(std::move(window));
      auto context = std::make_unique<FakeRenderContext>();
      // Chosen to differ from the fake window's 1280x720, so that bringing the surface to the
      // window's size shows up as a recorded resize.
      context->size = {800, 600};
      return RenderContextResult(std::unique_ptr<RenderContext>(std::move(context)));
    };
    deps.window_icon = [] { return icon_rasterize::WindowIcon{1, 1, {1, 2, 3, 4}}; };
    return std::make_unique<App>(AppCore::start(std::move(board), clock.now), proxy,
                                 dir / "kelvari/board-autosave.json", std::move(deps));
  }

  // Hands the next posted event to the application.
  void deliver_next(App& app) {
    // Waits for a report from background work. The fatal assertion below ends just this helper,
    // not the test that called it, so a missing event also shows up in that test's later checks.
    std::optional<UserEvent> event = proxy->wait_event();
    ASSERT_TRUE(event.has_value()) << "no event was posted";
    app.user_event(shell, std::move(*event));
  }

  // The window exists and GPU start-up has reported.
  std::unique_ptr<App> started_app(Board board = default_board()) {
    // Resumes the App and takes in the GPU report, so the queue holds no start-up event when the
    // test begins. With gpu_succeeds left false the App runs on without a renderer, which is
    // enough for the tests that look at state and saves.
    std::unique_ptr<App> app = make_app(std::move(board));
    app->resumed(shell);
    deliver_next(*app);
    return app;
  }

  void send(App& app, WindowEvent event) {
    // One sixtieth of a second passes before each event, so consecutive frames see time move.
    // Calls made directly to user_event or run_frame do not advance the clock.
    clock.advance(1.0 / 60.0);
    app.window_event(shell, std::move(event));
  }

  // Valid once a successful start-up report has been delivered; before that, or after a failed
  // one, core.render is null and this would dereference it.
  FakeRenderContext& render(App& app) { return static_cast<FakeRenderContext&>(*app.core.render); }

  ScratchDir dir;
  fakes::ManualClock clock;
  std::shared_ptr<fakes::FakeProxy> proxy = std::make_shared<fakes::FakeProxy>();
  fakes::FakeShell shell;
  // Must be set before started_app(), since the factory reads it during start-up.
  bool gpu_succeeds = false;
  // Atomic, so a factory call on another thread may raise it while the test reads it.
  std::atomic<int> gpu_starts{0};
  std::shared_ptr<Window> gpu_window;
};

TEST_F(AppTest, ResumedCreatesTheWindowAndStartsGpuStartUpOnce) {
  LogCapture log;
  std::unique_ptr<App> app = make_app();
  app->resumed(shell);

  ASSERT_EQ(shell.created.size(), 1u);
  const WindowAttributes& attributes = shell.created[0];
  EXPECT_EQ(attributes.title, "Kelvari");
  EXPECT_EQ(attributes.logical_width, 1280u);
  EXPECT_EQ(attributes.logical_height, 720u);
  EXPECT_TRUE(attributes.maximized);
  ASSERT_TRUE(attributes.icon.has_value());
  EXPECT_EQ(attributes.icon->rgba.size(), 4u);
  // Maximizing is asked for twice, as a creation attribute and again as a call on the finished
  // window.
  EXPECT_EQ(shell.window->maximize_calls, std::vector<bool>{true});
  EXPECT_EQ(shell.window->redraw_requests, 1);
  EXPECT_EQ(app->window, shell.window);
  EXPECT_TRUE(app->gpu_init_started);

  deliver_next(*app);
  EXPECT_EQ(gpu_window, shell.window);
  EXPECT_EQ(app->core.render, nullptr);
  // The failure report asks for one more redraw, on top of the one made when the window was
  // created.
  EXPECT_EQ(shell.window->redraw_requests, 2);
  EXPECT_EQ(log.lines.back(), "ERROR sim_shell::runtime::app gpu init failed: Dawn surface creation failed");

  // A second resume must find the existing window and start-up flag. The 200 ms wait below gives a
  // wrongly started second start-up time to report.
  app->resumed(shell);
  EXPECT_EQ(shell.created.size(), 1u);
  EXPECT_FALSE(proxy->wait_event(std::chrono::milliseconds(200)).has_value());
  EXPECT_EQ(gpu_starts.load(), 1);
}

TEST_F(AppTest, WindowCreationFailureEndsTheLoop) {
  // Capturing begins before the App is built, so the comparison below covers the whole run: the
  // failure is logged once and nothing else is.
  LogCapture log;
  shell.creation_error = "no display";
  std::unique_ptr<App> app = make_app();
  app->resumed(shell);
  EXPECT_TRUE(shell.exit_requested);
  EXPECT_EQ(app->window, nullptr);
  EXPECT_FALSE(app->gpu_init_started);
  EXPECT_EQ(log.lines, std::vector<std::string>{"ERROR sim_shell::runtime::app window creation failed: no display"});
  // With no window there is nothing to start the GPU on, so no report may arrive either.
  EXPECT_FALSE(proxy->wait_event(std::chrono::milliseconds(100)).has_value());
}

TEST_F(AppTest, WithoutAGpuFramesRunOnlyOnResizeWheelAndSystemRedraws) {
  std::unique_ptr<App> app = started_app();
  const int redraws = shell.window->redraw_requests;
  // With a renderer this call can ask for a frame; without one it must not, or the loop would keep
  // waking for nothing.
  app->events_drained(shell);
  EXPECT_EQ(shell.window->redraw_requests, redraws);

  // Events that run no frame leave the queued edit waiting.
  const uint64_t revision = app->core.sim.board.revision();
  // The queued edit acts as a probe: a frame would apply it, raise the revision and empty the
  // queue.
  app->core.input.commands.push_back(paint_metal_at(20, 20));
  send(*app, we::CursorMoved{10.0, 10.0});
  send(*app, we::KeyboardInput{LogicalKey{NamedKey::Character, "q"}, true, false, 0});
  send(*app, we::MouseInput{MouseButton{}, true});
  send(*app, we::Focused{true});
  EXPECT_EQ(app->core.sim.board.revision(), revision);
  EXPECT_EQ(app->core.input.commands.size(), 1u);
  EXPECT_FALSE(app->autosave_in_flight);

  const WindowEvent frame_events[] = {we::Resized{{1280, 720}}, we::MouseWheel{ScrollUnit::Lines, 0.0f, 1.0f},
                                      we::RedrawRequested{}};
  // Each pass paints its own cell, x = 21, 22 and 23, so each frame has a real change to apply and
  // to save.
  int x = 21;
  for (const WindowEvent& event : frame_events) {
    const uint64_t before = app->core.sim.board.revision();
    app->core.input.commands.push_back(paint_metal_at(x++, 20));
    send(*app, event);
    EXPECT_GT(app->core.sim.board.revision(), before) << event.index();
    EXPECT_TRUE(app->core.input.commands.empty());
    // The edit is saved; frames without a GPU do not ask for the next one.
    EXPECT_TRUE(app->autosave_in_flight);
    EXPECT_EQ(shell.window->redraw_requests, redraws);
    // Taking in the report ends this save. Otherwise the next pass would find one still in flight
    // and could not show that its own edit started a save.
    deliver_next(*app);
    EXPECT_EQ(app->core.last_saved_revision, app->core.sim.board.revision());
  }
  // The file is compared with the board after the last pass, so it must hold all the edits and not
  // just the first one saved.
  EXPECT_EQ(read_file(app->autosave_path), sim_core::board::to_json(app->core.sim.board));

  send(*app, we::CloseRequested{});
  EXPECT_TRUE(shell.exit_requested);
}

TEST_F(AppTest, GpuReadyInstallsTheContextAndDrawsWhenThePictureCanChange) {
  gpu_succeeds = true;
  std::unique_ptr<App> app = started_app();
  ASSERT_NE(app->core.render, nullptr);
  // The surface is brought to the window's size right away.
  EXPECT_EQ(render(*app).resizes, (std::vector<SurfaceSize>{{1280, 720}}));
  // Baseline for the counts below. Each ++redraws in a check expects exactly one new request and
  // moves the baseline along with it.
  int redraws = shell.window->redraw_requests;

  send(*app, we::RedrawRequested{});
  EXPECT_EQ(render(*app).frames.size(), 1u);
  // Nothing moves on the built-in board: instead of the next frame, the loop is to wake
  // for the running simulation's next tick.
  EXPECT_EQ(shell.window->redraw_requests, redraws);
  app->events_drained(shell);
  EXPECT_EQ(shell.window->redraw_requests, redraws);
  EXPECT_EQ(app->wake_deadline(), app->core.last_frame_at + std::chrono::milliseconds(34));
  // Any window event asks for a frame once the loop has handled its events.
  send(*app, we::Focused{true});
  // The event alone asks for nothing; the request is made when the loop has drained its queue, so
  // a burst of events costs one frame.
  EXPECT_EQ(shell.window->redraw_requests, redraws);
  app->events_drained(shell);
  EXPECT_EQ(shell.window->redraw_requests, ++redraws);
  send(*app, we::RedrawRequested{});
  EXPECT_EQ(render(*app).frames.size(), 2u);

  // Portrait: the message is drawn, but nothing asks for more frames.
  shell.window->size = {600, 800};
  // The fake window's size and the event are set separately and have to agree, because the App
  // also reads the size from the window itself.
  send(*app, we::Resized{{600, 800}});
  ASSERT_EQ(render(*app).frames.size(), 3u);
  EXPECT_TRUE(render(*app).frames[2].overlay_only);
  app->events_drained(shell);
  EXPECT_EQ(shell.window->redraw_requests, redraws);
  EXPECT_EQ(app->wake_deadline(), std::nullopt);

  // Suspended: nothing is drawn and nothing asks for frames.
  shell.window->size = {1280, 720};
  app->user_event(shell, ue::SetSuspended{true});
  // The window is landscape again here, so the missing frame is due to the suspension and not to
  // the portrait message.
  send(*app, we::Resized{{1280, 720}});
  EXPECT_EQ(render(*app).frames.size(), 3u);
  app->events_drained(shell);
  EXPECT_EQ(shell.window->redraw_requests, redraws);
  EXPECT_EQ(app->wake_deadline(), std::nullopt);

  // Back from the suspension the screen is stale: a frame is asked for.
  app->user_event(shell, ue::SetSuspended{false});
  app->events_drained(shell);
  EXPECT_EQ(shell.window->redraw_requests, ++redraws);
}

// Calls the sync directly with both values of its flag. With true, a switch into portrait asks for
// a redraw; with false, the switch back resizes the surface but leaves the redraw to the caller.
TEST_F(AppTest, SurfaceSyncTracksDensityPortraitAndSize) {
  gpu_succeeds = true;
  std::unique_ptr<App> app = started_app();
  const int redraws = shell.window->redraw_requests;

  shell.window->scale = 2.5;
  // The returned size is in physical pixels, so a scale of 2.5 changes the density but not the
  // 1280x720.
  EXPECT_EQ(app->sync_surface_from_window(*shell.window, true), (PhysicalSize{1280, 720}));
  EXPECT_EQ(app->core.density, 2.5f);
  EXPECT_EQ(shell.window->redraw_requests, redraws);  // nothing changed that needs a redraw

  // An empty window, as when minimized, counts as portrait because its width does not exceed its
  // height, and the surface is held at 1x1 since it cannot have zero size.
  shell.window->size = {0, 0};
  app->sync_surface_from_window(*shell.window, true);
  EXPECT_TRUE(app->core.portrait);
  EXPECT_EQ(render(*app).surface_size(), (SurfaceSize{1, 1}));
  EXPECT_EQ(shell.window->redraw_requests, redraws + 1);

  shell.window->size = {1000, 500};
  app->sync_surface_from_window(*shell.window, false);
  EXPECT_FALSE(app->core.portrait);
  EXPECT_EQ(render(*app).surface_size(), (SurfaceSize{1000, 500}));
  EXPECT_EQ(shell.window->redraw_requests, redraws + 1);
}

TEST_F(AppTest, PortraitBlocksInputUntilLandscapeReturns) {
  std::unique_ptr<App> app = started_app();
  // Keeps background saves out of a test that is about input and the command queue.
  app->core.autosave_enabled = false;
  // A square is the boundary case: 500x500 still counts as portrait, while 501x500 further down is
  // landscape.
  shell.window->size = {500, 500};
  send(*app, we::Resized{{500, 500}});
  ASSERT_TRUE(app->core.portrait);

  app->core.input.commands.push_back(paint_metal_at(30, 30));
  send(*app, we::CursorMoved{10.0, 20.0});
  send(*app, we::Touch{7, TouchPhase::Started, 5.0, 5.0});
  send(*app, we::MouseWheel{ScrollUnit::Lines, 0.0f, 1.0f});
  EXPECT_EQ(app->core.input.cursor, std::nullopt);
  // Neither the mouse nor the finger may claim the input source while blocked; otherwise the first
  // event after the return could be treated as coming from the wrong device.
  EXPECT_EQ(app->core.input.input_source, input::InputSource::Undetermined);
  // No edit reaches the board while portrait, even though frames ran.
  EXPECT_EQ(app->core.input.commands.size(), 1u);
  // The cursor shape is still chosen after the movement.
  EXPECT_EQ(shell.window->cursors.back(), UiCursor::Default);

  shell.window->size = {501, 500};
  // This single event does both things: it lifts the portrait block and runs a frame, and that
  // frame applies the edit that has been waiting.
  send(*app, we::Resized{{501, 500}});
  EXPECT_FALSE(app->core.portrait);
  EXPECT_TRUE(app->core.input.commands.empty());
  send(*app, we::CursorMoved{10.0, 20.0});
  EXPECT_EQ(app->core.input.cursor, (sim_core::camera::Vec2{10.0f, 20.0f}));
  EXPECT_EQ(app->core.input.input_source, input::InputSource::Mouse);
}

// Walks the whole path of a saved block by touch: select, open the name field, type, confirm, and
// find the file. It saves three times, with the suggested name, with a typed name, and over an
// existing name.
TEST_F(AppTest, AFingerSavesABlockThroughTheNameFieldAndTheTextInput) {
  gpu_succeeds = true;
  std::unique_ptr<App> app = started_app();
  input::InputState& input = app->core.input;
  input.toolbox.mode = sim_vocabulary::toolbox::EditorMode::Select;
  // Three cells, so the stored block has size 3; the later one-cell selection makes an overwritten
  // file recognisable by its size.
  input.selection.selected = {{2, 1}, {3, 1}, {4, 1}};
  const Viewport view = app->core.viewport();
  // A tap is a press and a release of the same finger id at the same point, so there is no
  // movement that could turn it into a drag.
  const auto tap = [&](const sim_core::Rect& rect) {
    send(*app, we::Touch{4, TouchPhase::Started, rect.center_x(), rect.center_y()});
    send(*app, we::Touch{4, TouchPhase::Ended, rect.center_x(), rect.center_y()});
  };
  // Computed anew on each use, because the layout follows the shelf's current state and a
  // rectangle kept from before the field opened could be out of date.
  const auto name_layout = [&] { return input::shelf_panel_layout(input.shelf, view.width, view.height, 1.0f); };
  const auto save_button = [&] {
    return toolbox::toolbox_geometry(view.width, view.height, 1.0f)
        .selection_actions.items[static_cast<size_t>(sim_vocabulary::toolbox::SelectionButton::SaveBlock)];
  };
  // Usable while the name field is open; the layout has to hold buttons for this to dereference.
  const auto ok = [&] { return (*name_layout().buttons)[static_cast<size_t>(input::NameFieldButton::Ok)]; };
  const std::filesystem::path blocks = dir / "kelvari/blocks";

  // The first save keeps the suggested name.
  tap(save_button());
  ASSERT_TRUE(input.shelf.name_field.has_value());
  EXPECT_EQ(input.shelf.name_field->text, "block 1");
  EXPECT_TRUE(shell.window->text_inputs.empty()) << "no keyboard until the field is tapped";
  tap(ok());
  EXPECT_FALSE(input.shelf.open());
  // The file name is derived from the block's name, with the space turned into an underscore:
  // "block 1" is stored as block_1.json.
  EXPECT_TRUE(std::filesystem::exists(blocks / "block_1.json"));

  // The second: a tap on the field starts the text input over the field, its text names
  // the block, and the saved field stops it again.
  tap(save_button());
  EXPECT_EQ(input.shelf.name_field->text, "block 2");
  tap(name_layout().rows.front());
  ASSERT_EQ(shell.window->text_inputs.size(), 1u);
  EXPECT_EQ(shell.window->text_inputs.back(), name_layout().rows.front());
  // The entered text replaces the suggestion and is not appended to it, so the file is Adder.json
  // and block_2.json must not appear.
  send(*app, we::TextEntered{"Adder"});
  tap(ok());
  EXPECT_TRUE(std::filesystem::exists(blocks / "Adder.json"));
  EXPECT_FALSE(std::filesystem::exists(blocks / "block_2.json"));
  // The window records each text input change. The first entry is the field's rectangle, the
  // second is empty and means the input was stopped.
  ASSERT_EQ(shell.window->text_inputs.size(), 2u);
  EXPECT_EQ(shell.window->text_inputs.back(), std::nullopt);

  // The same name again asks first; the second OK replaces it.
  input.selection.selected = {{2, 1}};
  tap(save_button());
  tap(name_layout().rows.front());
  send(*app, we::TextEntered{"Adder"});
  tap(ok());
  ASSERT_TRUE(input.shelf.name_field.has_value());
  // The first OK just sets this flag and keeps the field open. The file still has 3 cells at that
  // point, and drops to 1 after the second OK.
  EXPECT_TRUE(input.shelf.name_field->confirm_replace);
  EXPECT_EQ(sim_core::board::from_json(read_file(blocks / "Adder.json").value_or(""))->size(), 3u)
      << "not replaced yet";
  tap(ok());
  EXPECT_FALSE(input.shelf.open());
  EXPECT_EQ(sim_core::board::from_json(read_file(blocks / "Adder.json").value_or(""))->size(), 1u);
}

// The table covers the four combinations of held space and running pan. A pan drag takes
// precedence: with both set the shape is Grabbing, not Grab.
TEST_F(AppTest, CursorMovementAlwaysEndsWithACursorShape) {
  std::unique_ptr<App> app = started_app();
  struct Case {
    bool space_held;
    bool pan_drag;
    UiCursor shape;
  };
  const Case cases[] = {
      {false, false, UiCursor::Default},
      {true, false, UiCursor::Grab},
      {false, true, UiCursor::Grabbing},
      {true, true, UiCursor::Grabbing},
  };
  for (const Case& c : cases) {
    app->core.input.space_held = c.space_held;
    // A pan is under way exactly when an anchor is present, so the test fakes a drag by setting
    // one instead of sending button events.
    app->core.input.pan_anchor =
        c.pan_drag ? std::optional<sim_core::camera::Vec2>(sim_core::camera::Vec2{1.0f, 1.0f}) : std::nullopt;
    const size_t updates = shell.window->cursors.size();
    send(*app, we::CursorMoved{50.0, 60.0});
    // Exactly one shape is set per movement; a missing update would leave an old shape on screen.
    ASSERT_EQ(shell.window->cursors.size(), updates + 1);
    EXPECT_EQ(shell.window->cursors.back(), c.shape) << c.space_held << c.pan_drag;
  }

  // Other events change the shape only through a frame.
  const size_t updates = shell.window->cursors.size();
  send(*app, we::KeyboardInput{LogicalKey{NamedKey::Space, ""}, true, false, 0});
  // Besides leaving the shape alone, this press makes touch the input source, which the frame
  // below relies on to show the arrow even though space was pressed.
  send(*app, we::Touch{3, TouchPhase::Started, 5.0, 5.0});
  EXPECT_EQ(shell.window->cursors.size(), updates);
  // With touch as the input source the arrow shows whatever the mouse state.
  send(*app, we::RedrawRequested{});
  ASSERT_EQ(shell.window->cursors.size(), updates + 1);
  EXPECT_EQ(shell.window->cursors.back(), UiCursor::Default);
}

// Suspending does two separate things: it pauses the run, and it stops frames from applying edits
// or advancing time. Lifting it undoes the second and leaves the first for the user.
TEST_F(AppTest, SetSuspendedFreezesTheSimulationAndTheFrameUpdate) {
  std::unique_ptr<App> app = started_app();
  app->core.autosave_enabled = false;
  ASSERT_TRUE(app->core.sim.running);
  app->user_event(shell, ue::SetSuspended{true});
  EXPECT_TRUE(app->core.suspended);
  EXPECT_FALSE(app->core.sim.running);
  EXPECT_TRUE(app->core.sim.paused);

  const double sim_time = app->core.sim.sim_time;
  app->core.input.commands.push_back(paint_metal_at(40, 40));
  // Together with the step in send() over a second passes, so a simulation that was still running
  // would have moved sim_time.
  clock.advance(1.0);
  send(*app, we::RedrawRequested{});
  EXPECT_EQ(app->core.input.commands.size(), 1u);
  EXPECT_EQ(app->core.sim.sim_time, sim_time);
  // The frame time keeps moving while suspended, so the first frame afterwards measures a short
  // interval and not the whole pause.
  EXPECT_EQ(app->core.last_frame_at, clock.now);

  // Resuming frames does not restart the run.
  app->user_event(shell, ue::SetSuspended{false});
  send(*app, we::RedrawRequested{});
  EXPECT_TRUE(app->core.input.commands.empty());
  EXPECT_TRUE(app->core.sim.paused);
  EXPECT_EQ(app->core.sim.sim_time, sim_time);
}

// One save runs at a time. The second edit is held back until the first report is delivered, and
// delivering it starts the next save straight away without waiting for another frame.
TEST_F(AppTest, AnEditDuringASaveIsWrittenRightAfterIt) {
  std::unique_ptr<App> app = started_app();
  app->core.input.commands.push_back(paint_metal_at(50, 50));
  send(*app, we::RedrawRequested{});
  const uint64_t first = app->core.sim.board.revision();
  // Kept because the board is about to change: this is the text the first save writes, and the
  // backup file is expected to hold it at the end.
  const std::string first_text = sim_core::board::to_json(app->core.sim.board);
  ASSERT_TRUE(app->autosave_in_flight);
  EXPECT_EQ(app->core.pending_autosave_revision, first);

  // The first save's report is held back while the board changes again.
  std::optional<UserEvent> first_report = proxy->wait_event();
  ASSERT_TRUE(first_report.has_value());
  app->core.input.commands.push_back(paint_metal_at(52, 50));
  send(*app, we::RedrawRequested{});
  const uint64_t second = app->core.sim.board.revision();
  ASSERT_NE(second, first);
  // The pending revision names what the running save is writing, not the newest state, so the new
  // edit must not move it.
  EXPECT_EQ(app->core.pending_autosave_revision, first);
  EXPECT_FALSE(proxy->wait_event(std::chrono::milliseconds(100)).has_value());

  LogCapture log;
  app->user_event(shell, std::move(*first_report));
  EXPECT_EQ(app->core.last_saved_revision, first);
  EXPECT_EQ(log.lines, std::vector<std::string>{"TRACE sim_shell::runtime::app board autosave saved revision=" +
                                                std::to_string(first)});
  EXPECT_TRUE(app->autosave_in_flight);
  EXPECT_EQ(app->core.pending_autosave_revision, second);

  deliver_next(*app);
  EXPECT_FALSE(app->autosave_in_flight);
  EXPECT_EQ(app->core.last_saved_revision, second);
  EXPECT_EQ(app->core.pending_autosave_revision, std::nullopt);
  EXPECT_EQ(read_file(app->autosave_path), sim_core::board::to_json(app->core.sim.board));
  // The second save turned the earlier file into the backup, so main file and backup are one
  // revision apart.
  EXPECT_EQ(read_file(platform::autosave_backup_path(app->autosave_path)), first_text);
}

TEST_F(AppTest, AFailedSaveWaitsLongerEachTimeAndASuccessStartsOver) {
  std::unique_ptr<App> app = started_app();
  // Nothing ticks, so only the retry can wake the loop.
  app->core.sim.paused = true;
  // A regular file where the autosave directory should be.
  write_file(dir / "blocker", "");
  app->autosave_path = dir / "blocker" / "kelvari" / "board-autosave.json";
  app->core.input.commands.push_back(paint_metal_at(60, 60));
  send(*app, we::RedrawRequested{});
  const uint64_t revision = app->core.sim.board.revision();
  ASSERT_TRUE(app->autosave_in_flight);

  // The wait doubles with each failure in a row. The report taken in at the top of a pass belongs
  // to the attempt started before the loop or by the deadline at the end of the previous pass.
  for (const int wait_ms : {1000, 2000, 4000}) {
    SCOPED_TRACE(wait_ms);
    LogCapture log;
    deliver_next(*app);
    // Draining the events is what sets the sleep deadline that is compared below.
    app->events_drained(shell);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("WARN sim_shell::runtime::app board autosave save failed: ", 0), 0u) << log.lines[0];
    EXPECT_NE(log.lines[0].find("retry_in_ms=" + std::to_string(wait_ms)), std::string::npos) << log.lines[0];
    EXPECT_NE(app->core.last_saved_revision, revision);
    EXPECT_FALSE(app->autosave_in_flight);
    // The loop sleeps until the retry is due, and no frame before then tries again.
    EXPECT_EQ(app->sleep_deadline, app->autosave_retry_at);
    EXPECT_EQ(app->autosave_retry_at, clock.now + std::chrono::milliseconds(wait_ms));
    // Stops 10 ms short of the due time, so for the first pass at 990 ms, where a frame must not
    // start a save. The further 10 ms reach the deadline exactly.
    clock.advance(wait_ms / 1000.0 - 0.01);
    app->run_frame(clock.now);
    EXPECT_FALSE(app->autosave_in_flight);
    clock.advance(0.01);
    app->deadline_reached(shell);
    EXPECT_TRUE(app->autosave_in_flight);
  }

  // The way is clear for the attempt running now: a success forgets the failures.
  deliver_next(*app);
  std::filesystem::remove(dir / "blocker");
  // The report just taken in was the fourth failure, as the blocker was still in place. Its wait
  // follows on from 4 s, and 8 s is enough to make the next attempt due.
  clock.advance(8.0);
  app->run_frame(clock.now);
  ASSERT_TRUE(app->autosave_in_flight);
  deliver_next(*app);
  EXPECT_EQ(app->core.last_saved_revision, revision);
  EXPECT_FALSE(app->autosave_retry_at);

  // A new failure after the success must start again at 1000 ms; had the count been kept, the wait
  // would be longer.
  write_file(dir / "blocker-again", "");
  app->autosave_path = dir / "blocker-again" / "kelvari" / "board-autosave.json";
  app->core.input.commands.push_back(paint_metal_at(62, 60));
  send(*app, we::RedrawRequested{});
  LogCapture log;
  deliver_next(*app);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("retry_in_ms=1000"), std::string::npos) << log.lines[0];
}

// A close right after an edit, on a board large enough that its save is still being
// written: the exit waits for it and writes the newest revision, leaving no temporary.
TEST_F(AppTest, ClosingWritesTheLastEdit) {
  // The size matters: writing this board takes long enough for the second edit to arrive while the
  // first save is in flight.
  std::unique_ptr<App> app = started_app(sim_core::board::generate_board({200'000, false}));
  app->core.input.commands.push_back(paint_metal_at(-40, -40));
  send(*app, we::RedrawRequested{});
  ASSERT_TRUE(app->autosave_in_flight);
  // The stroke made while that save runs, 0.1 s before the close.
  app->core.input.commands.push_back(paint_metal_at(-42, -40));
  send(*app, we::RedrawRequested{});
  const uint64_t last = app->core.sim.board.revision();
  ASSERT_TRUE(app->autosave_in_flight);
  // The newest revision is not on disk yet, so an exit that only waited for the running save would
  // lose the second stroke.
  ASSERT_NE(app->core.last_saved_revision, last);
  send(*app, we::CloseRequested{});

  // The limit is measured on the real clock and not on the manual one, because the wait is for an
  // actual file write.
  app->save_before_exit(Clock::now() + kExitSaveTimeout);
  EXPECT_FALSE(app->autosave_in_flight);
  EXPECT_EQ(app->core.last_saved_revision, last);
  const std::optional<Board> saved = restore_board_from_store(app->autosave_path);
  ASSERT_TRUE(saved);
  // Compared as text, which covers the content of the whole board and not just its size.
  EXPECT_EQ(sim_core::board::to_json(*saved), sim_core::board::to_json(app->core.sim.board));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(app->autosave_path.parent_path())) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  // An exact listing: the first save has become the backup, the second is the main file, and a
  // leftover temporary would add a name.
  EXPECT_EQ(names, (std::vector<std::string>{"board-autosave.json", "board-autosave.json.bak"}));

  // Nothing left to write: the exit returns at once and writes nothing.
  const auto before = std::filesystem::last_write_time(app->autosave_path);
  app->save_before_exit(Clock::now() + kExitSaveTimeout);
  EXPECT_EQ(std::filesystem::last_write_time(app->autosave_path), before);
}

// A probe set just before the close reaches the probes file, also when an earlier save
// of that file is still running.
TEST_F(AppTest, ClosingWritesTheLastProbes) {
  // The built-in board's input ports.
  constexpr sim_core::cell::Cell kA{0, 2};
  constexpr sim_core::cell::Cell kB{1, 2};
  std::unique_ptr<App> app = started_app();
  ASSERT_EQ(probes::toggle_probe(app->core.probes, app->core.sim.board, kA), probes::ToggleOutcome::Added);
  // Starts a save holding one probe. The second is added while that save is in flight, so the file
  // is complete only if the exit writes it again.
  app->flush_probes_save();
  ASSERT_TRUE(app->probes_save_in_flight);
  ASSERT_EQ(probes::toggle_probe(app->core.probes, app->core.sim.board, kB), probes::ToggleOutcome::Added);
  send(*app, we::CloseRequested{});

  app->save_before_exit(Clock::now() + kExitSaveTimeout);
  EXPECT_FALSE(app->probes_save_in_flight);
  // Equal revisions mean no probe change is left unsaved, and the file read back below must list
  // both cells in the order they were added.
  EXPECT_EQ(app->probes_saved_revision, app->core.probes.revision);
  EXPECT_EQ(probes::restore_probe_cells(probes::probes_path(app->autosave_path)),
            (std::vector<sim_core::cell::Cell>{kA, kB}));
}

TEST_F(AppTest, NothingIsSavedWhileAutosaveIsOff) {
  std::unique_ptr<App> app = started_app();
  app->core.autosave_enabled = false;
  app->core.input.commands.push_back(paint_metal_at(70, 70));
  send(*app, we::RedrawRequested{});
  EXPECT_FALSE(app->autosave_in_flight);
  // The wait allows a save started by mistake time to report; the flag above alone would not show
  // one that had already finished.
  EXPECT_FALSE(proxy->wait_event(std::chrono::milliseconds(100)).has_value());
}

TEST_F(AppTest, RestoreBoardBringsBackTheStoredBoardAsSaved) {
  std::unique_ptr<App> app = started_app();
  // No save has run in this test, so the directory has to be made before the file can be placed in
  // it.
  std::filesystem::create_directories(app->autosave_path.parent_path());
  write_file(app->autosave_path, sim_core::board::to_json(three_cell_line()));
  // These three values are set wrong on purpose: autosave off, a pending revision that belongs to
  // no save, and an odd zoom. The restore has to reset them all.
  app->core.autosave_enabled = false;
  app->core.pending_autosave_revision = 99;
  app->core.sim.camera.zoom = 40.0f;
  const int redraws = shell.window->redraw_requests;

  app->user_event(shell, ue::RestoreBoard{});
  EXPECT_EQ(app->core.sim.board.size(), 3u);
  EXPECT_TRUE(app->core.sim.running);
  EXPECT_EQ(app->core.sim.camera.centre, (sim_core::camera::Vec2{2.0f, 0.0f}));
  EXPECT_EQ(app->core.sim.camera.zoom, 22.6f);
  // The restored board is marked as already saved, so the frame at the end does not write back
  // what was just read.
  EXPECT_EQ(app->core.last_saved_revision, app->core.sim.board.revision());
  EXPECT_EQ(app->core.pending_autosave_revision, std::nullopt);
  EXPECT_TRUE(app->core.autosave_enabled);
  EXPECT_EQ(shell.window->redraw_requests, redraws + 1);

  send(*app, we::RedrawRequested{});
  EXPECT_FALSE(app->autosave_in_flight);
}

TEST_F(AppTest, RestoreBoardDropsTheSelectionOfTheReplacedBoard) {
  std::unique_ptr<App> app = started_app(three_cell_line());
  input::InputState& input = app->core.input;
  input.toolbox.mode = toolbox::EditorMode::Select;
  input.selection.selected = {{0, 0}, {1, 0}};
  // Ties the selection to the current board, which together with Select mode makes the action
  // buttons visible. The assertion below confirms that starting point, or the final check would
  // prove nothing.
  input.selection.revision = app->core.sim.board.revision();
  ASSERT_TRUE(input::selection_actions_visible(input));

  // No autosave file exists here, so the restore puts the built-in board in place of the
  // three-cell line.
  app->user_event(shell, ue::RestoreBoard{});
  // At once, not at the next event or frame: the Duplicate and Delete buttons must not
  // offer to act on cells of a board that is gone.
  EXPECT_TRUE(input.selection.selected.empty());
  EXPECT_EQ(input.selection.revision, std::nullopt);
  EXPECT_FALSE(input::selection_actions_visible(input));
}

TEST_F(AppTest, RestoreBoardFallsBackToTheBuiltInBoard) {
  // Starting from another board is what gives the size check its meaning: if the restore did
  // nothing, the size would still be 3.
  std::unique_ptr<App> app = started_app(three_cell_line());
  app->user_event(shell, ue::RestoreBoard{});
  EXPECT_EQ(app->core.sim.board.size(), default_board().size());
  EXPECT_EQ(app->core.sim.camera.centre, (sim_core::camera::Vec2{5.0f, 2.0f}));
}

}  // namespace
}  // namespace sim_shell::runtime
