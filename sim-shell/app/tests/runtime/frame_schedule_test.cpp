/*
 * Checks when the application draws a frame and how long its event loop may sleep in between. Two
 * decision functions are first tested on hand-made inputs: one picks the next sleep, the other
 * says whether a wake draws. After that a whole application runs against a fake window, a fake GPU
 * and a manual clock, with a fixture playing the event loop: it drains events, delivers a
 * requested redraw or jumps to the sleep deadline. A typical test runs frames until the
 * application stops asking, then disturbs that quiet state and counts the frames that follow. Time
 * stands still unless the test or fixture moves it, so deadlines can be compared with computed
 * instants.
 */
#include "sim_shell/runtime/frame_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "fake_window_shell.h"
#include "scratch_dir.h"
#include "sim_core/board/json.h"
#include "sim_render/toolbox/layout.h"
#include "sim_shell/probes/probe_set.h"
#include "sim_shell/runtime/app.h"
#include "sim_shell/runtime/camera_motion.h"
#include "sim_shell/runtime/default_board.h"

namespace sim_shell::runtime {
namespace {

using namespace std::chrono_literals;
using fakes::FakeRenderContext;
using input::LogicalKey;
using input::MouseButton;
using input::NamedKey;
using input::TouchPhase;
using sim_core::board::Board;
using sim_core::board::Port;
using sim_core::board::PortKind;
using sim_core::board::TraceStep;
using testing::ScratchDir;
namespace we = window_events;
namespace ue = user_events;
namespace cell = sim_core::cell;

// An hour past the clock's epoch, the same start as ManualClock, which leaves room for instants
// shortly before it such as kNow - 5ms.
const Instant kNow = Instant{} + std::chrono::hours(1);

// A window whose last frame shows what there is to show, with nothing moving: all it
// waits for is the running board's next tick.
FrameScheduleInputs quiet_running_window() {
  FrameScheduleInputs schedule;
  schedule.drawing = true;
  schedule.picture = PictureState{.board_revision = 3,
                                  .live_revision = 7,
                                  .running = true,
                                  .paused = false,
                                  .density = 1.0f,
                                  .viewport_width = 1280.0f,
                                  .viewport_height = 720.0f};
  // Drawn and wanted picture start out equal, so a case that alters one field of `picture` creates
  // exactly one difference between them.
  schedule.drawn = schedule.picture;
  schedule.tick_due = kNow + 50ms;
  return schedule;
}

// Each case applies one cause to fresh quiet inputs and asks both functions. They have to agree:
// if one asked for a redraw that the other then declined to draw, the change would not reach the
// screen.
TEST(NextFrameWake, EachCauseOfARedrawDrawsAtOnceAndWakesADrawingFrame) {
  struct Case {
    const char* cause;
    std::function<void(FrameScheduleInputs&)> apply;
  };
  const Case cases[] = {
      {"board revision", [](FrameScheduleInputs& s) { ++s.picture.board_revision; }},
      {"live levels", [](FrameScheduleInputs& s) { ++s.picture.live_revision; }},
      {"run stopped",
       [](FrameScheduleInputs& s) {
         // Both flags change together and count as one cause, a run that has stopped.
         s.picture.running = false;
         s.picture.paused = true;
       }},
      {"undo available", [](FrameScheduleInputs& s) { s.picture.can_undo = true; }},
      {"redo available", [](FrameScheduleInputs& s) { s.picture.can_redo = true; }},
      {"lesson started", [](FrameScheduleInputs& s) { s.picture.lesson = true; }},
      {"lesson prompt",
       [](FrameScheduleInputs& s) {
         // The lesson flag is set on both sides, so the prompt's serial is the sole difference.
         // Set on `picture` alone, it would already ask for a redraw and hide a serial that is
         // ignored.
         s.picture.lesson = s.drawn->lesson = true;
         s.picture.lesson_prompt_serial = 2;
       }},
      {"probes changed", [](FrameScheduleInputs& s) { ++s.picture.probes_revision; }},
      {"probe strip scrolled", [](FrameScheduleInputs& s) { ++s.picture.probed_tick; }},
      {"portrait", [](FrameScheduleInputs& s) { s.picture.portrait = true; }},
      {"scale", [](FrameScheduleInputs& s) { s.picture.density = 2.0f; }},
      {"resize", [](FrameScheduleInputs& s) { s.picture.viewport_height = 700.0f; }},
      {"nothing drawn yet", [](FrameScheduleInputs& s) { s.drawn.reset(); }},
      {"input or a window change", [](FrameScheduleInputs& s) { s.window_events = true; }},
      {"animation", [](FrameScheduleInputs& s) { s.animating = true; }},
      {"queued work", [](FrameScheduleInputs& s) { s.work_queued = true; }},
  };
  // The unchanged inputs must sleep until the tick. Otherwise the cases below could pass because
  // of a cause that was there from the start.
  ASSERT_EQ(next_frame_wake(quiet_running_window()), (FrameWake{FrameWakeKind::SleepUntil, kNow + 50ms}));
  for (const Case& c : cases) {
    FrameScheduleInputs schedule = quiet_running_window();
    c.apply(schedule);
    EXPECT_EQ(next_frame_wake(schedule).kind, FrameWakeKind::RedrawNow) << c.cause;
    EXPECT_TRUE(woken_frame_draws(schedule, std::nullopt, kNow)) << c.cause;
    // Without a surface to draw on (no GPU, portrait, suspended) only events bring frames.
    schedule.drawing = false;
    // The tick is still due at kNow + 50ms here, yet the answer is not SleepUntil: without
    // drawing, neither the cause nor the tick sets a deadline.
    EXPECT_EQ(next_frame_wake(schedule).kind, FrameWakeKind::SleepUntilEvent) << c.cause;
    EXPECT_FALSE(woken_frame_draws(schedule, std::nullopt, kNow)) << c.cause;
  }
}

TEST(NextFrameWake, AQuietWindowSleepsUntilTheEarlierOfItsTimerAndTheNextTick) {
  struct Case {
    const char* name;
    std::optional<Instant> timer_due;
    std::optional<Instant> tick_due;
    FrameWake expected;
  };
  // The earlier instant wins whichever input holds it, and an absent one is ignored. An overdue
  // tick keeps its past instant, kNow - 1ms, instead of being moved up to the present. With
  // neither present there is no deadline, and the wake carries a default instant.
  const Case cases[] = {
      {"running", std::nullopt, kNow + 50ms, {FrameWakeKind::SleepUntil, kNow + 50ms}},
      {"timer first", kNow + 20ms, kNow + 50ms, {FrameWakeKind::SleepUntil, kNow + 20ms}},
      {"tick first", kNow + 400ms, kNow + 50ms, {FrameWakeKind::SleepUntil, kNow + 50ms}},
      {"tick overdue", std::nullopt, kNow - 1ms, {FrameWakeKind::SleepUntil, kNow - 1ms}},
      {"paused with a timer", kNow + 400ms, std::nullopt, {FrameWakeKind::SleepUntil, kNow + 400ms}},
      {"paused", std::nullopt, std::nullopt, {FrameWakeKind::SleepUntilEvent, {}}},
  };
  for (const Case& c : cases) {
    FrameScheduleInputs schedule = quiet_running_window();
    schedule.timer_due = c.timer_due;
    schedule.tick_due = c.tick_due;
    EXPECT_EQ(next_frame_wake(schedule), c.expected) << c.name;
  }
}

// The second argument is the timer that the sleep was waiting for, absent if there was none. It is
// passed separately because a due timer has to draw even when `picture` and `drawn` are equal.
TEST(WokenFrameDraws, ATickThatChangedNothingIsNotDrawnButADueTimerIs) {
  const FrameScheduleInputs quiet = quiet_running_window();
  EXPECT_FALSE(woken_frame_draws(quiet, std::nullopt, kNow));
  // The tooltip it waited for has shown: the revisions do not count that.
  EXPECT_TRUE(woken_frame_draws(quiet, kNow, kNow));
  // A timer counts as due from its exact instant onwards: 5 ms late draws, 1 ms early does not.
  EXPECT_TRUE(woken_frame_draws(quiet, kNow - 5ms, kNow));
  EXPECT_FALSE(woken_frame_draws(quiet, kNow + 1ms, kNow));
}

// A running board whose clock port toggles its wire every four ticks.
Board clocked_wire() {
  Board board;
  // The two cells point at each other, (0, 0) to the east and (1, 0) to the west, which makes them
  // one wire. The clock port then goes on the first of them.
  board.paint_metal_trace(TraceStep{{0, 0}, cell::kEast});
  board.paint_metal_trace(TraceStep{{1, 0}, cell::kWest});
  EXPECT_TRUE(board.set_port({0, 0}, Port{.kind = PortKind::Clock, .clock_period_ticks = 4}));
  return board;
}

// The application with a window and a fake GPU, driven through the calls the event loop
// makes, on a clock that moves only when the test says so.
class FrameScheduleTest : public ::testing::Test {
 protected:
  // The application comes back with its render context in place but possibly with redraws still
  // pending, so tests that count frames let it settle first. The board defaults to one that is
  // running.
  std::unique_ptr<App> started_app(Board board = default_board()) {
    auto app = fakes::started_app_with_gpu(std::move(board), clock, proxy, shell, dir / "kelvari/board-autosave.json");
    app->core.autosave_enabled = false;
    return app;
  }

  // Counts submitted frames, including those whose outcome was Skipped, because the fake records a
  // frame before it picks the result. The cast holds since the start-up helper creates no other
  // kind of context.
  size_t frames_drawn(App& app) { return static_cast<FakeRenderContext&>(*app.core.render).frames.size(); }

  // What the loop does after each round: tell the application its events are handled,
  // then deliver the redraw asked for since the last one (requests made meanwhile are one
  // redraw), if any. Returns whether there was one.
  bool round(App& app) {
    // This comes before the counter is read, so that a redraw requested while draining is served
    // in this same round.
    app.events_drained(shell);
    if (shell.window->redraw_requests == served_requests) return false;
    // Recorded before the frame is delivered: a request the frame makes while it runs then stays
    // open for the next round, which is how an animation keeps going.
    served_requests = shell.window->redraw_requests;
    // Time moves only in rounds that deliver a frame. A round that returns false leaves the clock
    // where it was, so tests can check for quiet without shifting a deadline.
    clock.advance(1.0 / 60.0);
    app.window_event(shell, we::RedrawRequested{});
    return true;
  }

  // Requested frames, one every 1/60 s, as long as the application keeps asking (at most
  // `limit`). Returns how many ran.
  int frames_while_asked(App& app, int limit = 600) {
    // The default limit of 600 frames is ten seconds of clock time. A result equal to the limit
    // means the application was still asking up to that point; a smaller one means it went quiet,
    // and the last round has then already drained the events.
    int frames = 0;
    while (frames < limit && round(app)) ++frames;
    return frames;
  }

  // The loop sleeps until the deadline and wakes there without an event.
  void sleep_until_deadline(App& app) {
    // A failure here leaves only this helper, and the calling test carries on. The check keeps the
    // empty deadline from being read.
    ASSERT_TRUE(app.sleep_deadline.has_value());
    clock.now = *app.sleep_deadline;
    app.deadline_reached(shell);
  }

  ScratchDir dir;
  // The application's time source points at this clock. Tests hold the application in a local
  // variable, so it is destroyed before the fixture's members.
  fakes::ManualClock clock;
  std::shared_ptr<fakes::FakeProxy> proxy = std::make_shared<fakes::FakeProxy>();
  fakes::FakeShell shell;
  // The window's request counter value at the last delivered redraw. It belongs to the fixture,
  // like the window, so it stays in step when a test starts several applications in turn.
  int served_requests = 0;
};

TEST_F(FrameScheduleTest, AQuietRunningBoardSleepsUntilEachTickAndDrawsOnlyTicksThatChangeLevels) {
  std::unique_ptr<App> app = started_app(clocked_wire());
  frames_while_asked(*app);
  ASSERT_FALSE(round(*app));
  // Compared again at the end: the frames for ticks are drawn directly on waking, without a redraw
  // request to the window.
  const int redraws = shell.window->redraw_requests;

  int drawn_ticks = 0;
  for (int tick = 0; tick < 20; ++tick) {
    // The sleep ends when the accumulator reaches the next step, to the millisecond.
    const float remaining = kTickStep - app->core.tick_accumulator;
    // The remaining time is rounded up to a whole millisecond, so 12.3 ms becomes 13 ms. Rounded
    // down, the wake would come before the step is full and run no tick, while exactly one is
    // expected below.
    ASSERT_EQ(app->sleep_deadline, app->core.last_frame_at + std::chrono::ceil<std::chrono::milliseconds>(
                                                                 std::chrono::duration<float>(remaining)));
    // Sampled before the wake, so that the comparison afterwards tells whether this tick changed
    // any level.
    const uint64_t live = app->core.sim.electrical.live_revision;
    const size_t frames = frames_drawn(*app);
    sleep_until_deadline(*app);
    EXPECT_EQ(app->core.ticks_this_frame, 1u);
    const bool levels_changed = app->core.sim.electrical.live_revision != live;
    EXPECT_EQ(frames_drawn(*app), frames + (levels_changed ? 1 : 0)) << tick;
    if (levels_changed) ++drawn_ticks;
    // The wake has dealt with the tick completely, whether it drew or not, and leaves no redraw
    // behind.
    EXPECT_FALSE(round(*app));
  }
  // From tick 0 the clock flips its wire after ticks 4, 8, 12 and 16; the other sixteen
  // ticks draw nothing.
  EXPECT_EQ(drawn_ticks, 4);
  EXPECT_EQ(shell.window->redraw_requests, redraws);
}

TEST_F(FrameScheduleTest, TheProbeStripScrollsWithEveryTick) {
  std::unique_ptr<App> app = started_app(clocked_wire());
  const sim_core::cell::Cell probed[] = {{0, 0}};
  // The probe is added after start-up, so the frames that follow must first show it before the
  // ticks can be counted from a quiet window.
  sim_shell::probes::set_probes(app->core.probes, app->core.sim.board, probed);
  ASSERT_EQ(app->core.probes.probes.size(), 1u);
  frames_while_asked(*app);
  ASSERT_FALSE(round(*app));
  for (int tick = 0; tick < 8; ++tick) {
    const size_t frames = frames_drawn(*app);
    sleep_until_deadline(*app);
    // Over these eight ticks the clock changes levels only now and then. The frame after each of
    // the others comes from the probe strip, which moves on with the tick itself.
    EXPECT_EQ(frames_drawn(*app), frames + 1) << tick;
    EXPECT_FALSE(round(*app));
  }
}

TEST_F(FrameScheduleTest, ThePausedQuietBoardSleepsUntilAnEvent) {
  std::unique_ptr<App> app = started_app();
  // This only queues the command. The frames that follow carry it out, as the check of `paused`
  // shows.
  app->core.input.commands.emplace_back(sim_core::sim::commands::SetPaused{true});
  EXPECT_GT(frames_while_asked(*app), 0);
  EXPECT_TRUE(app->core.sim.paused);
  // No timer and no tick are pending, so there is no instant to wake at.
  EXPECT_EQ(app->sleep_deadline, std::nullopt);
  EXPECT_FALSE(round(*app));

  // An event asks for a frame again.
  app->window_event(shell, we::KeyboardInput{LogicalKey{NamedKey::Character, "q"}, true, false, 0});
  EXPECT_TRUE(round(*app));
}

TEST_F(FrameScheduleTest, InputAndWindowChangesAskForAFrame) {
  std::unique_ptr<App> app = started_app();
  frames_while_asked(*app);
  // One application receives the whole list in order, which is why the button press comes before
  // its release and the touch's start before its end under the same id.
  const WindowEvent events[] = {
      we::CursorMoved{30.0, 40.0},
      we::CursorEntered{},
      we::CursorLeft{},
      we::MouseInput{MouseButton{}, true},
      we::MouseInput{MouseButton{}, false},
      we::KeyboardInput{LogicalKey{NamedKey::Character, "q"}, true, false, 0},
      we::ModifiersChanged{input::modifiers::kShift},
      we::Touch{4, TouchPhase::Started, 30.0, 40.0},
      we::Touch{4, TouchPhase::Ended, 30.0, 40.0},
      we::Focused{false},
      we::ScaleFactorChanged{2.0},
  };
  for (const WindowEvent& event : events) {
    // Park the pointer-driven animations first, so only the event itself can ask.
    app->core.input.hover = {};
    app->core.input.last_touch_position.reset();
    app->core.input.cursor.reset();
    frames_while_asked(*app);
    ASSERT_FALSE(round(*app));
    app->window_event(shell, event);
    // The event's position in the variant identifies the failing kind.
    EXPECT_TRUE(round(*app)) << event.index();
  }
}

TEST_F(FrameScheduleTest, AnimationsKeepFramesComingUntilTheyEnd) {
  struct Case {
    const char* name;
    std::function<void(App&)> start;
    std::function<bool(const App&)> ended;
  };
  const Case cases[] = {
      {"zoom easing",
       [](App& app) {
         app.core.input.camera_actions.emplace_back(input::camera_actions::ZoomSteps{15, std::nullopt});
       },
       [](const App& app) {
         // Reaching the target zoom is not enough; the focus point held during the zoom must be
         // cleared as well.
         return app.core.sim.camera.zoom == app.core.sim.camera.zoom_target && !app.core.sim.camera.focus_screen;
       }},
      {"pan inertia",
       [](App& app) {
         app.core.sim.camera.pan_velocity = {30.0f, -10.0f};
       },
       // Below the stop speed it would stop without moving the board again.
       [](const App& app) {
         const sim_core::camera::Vec2 v = app.core.sim.camera.pan_velocity;
         return v.x * v.x + v.y * v.y < kPanStopSpeed * kPanStopSpeed;
       }},
      {"tool highlight", [](App& app) { app.core.input.toolbox.tool = sim_vocabulary::toolbox::ToolKind::Port; },
       [](const App& app) { return app.core.input.toolbox.highlight == 4.0f; }},
      {"Reset Board hold",
       [this](App& app) {
         app.core.input.toolbox.settings_open = true;
         // No release follows. The hold completes by time passing, and time passes only through
         // the frames it asks for, so a hold that stopped asking would stay unfinished.
         app.core.input.toolbox.press_settings_item(sim_vocabulary::toolbox::SettingsItem::ResetBoard, clock.now);
       },
       [](const App& app) { return !app.core.input.toolbox.settings_open && !app.core.input.toolbox.reset_hold; }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<App> app = started_app();
    frames_while_asked(*app);
    ASSERT_FALSE(round(*app)) << c.name;
    c.start(*app);
    const int frames = frames_while_asked(*app);
    // More than two frames show that the animation kept asking by itself, and fewer than 600 that
    // it ended before the limit cut it off.
    EXPECT_GT(frames, 2) << c.name;
    EXPECT_LT(frames, 600) << c.name;
    EXPECT_TRUE(c.ended(*app)) << c.name;
    // Then only the ticks remain.
    EXPECT_TRUE(app->sleep_deadline.has_value()) << c.name;
  }
}

TEST_F(FrameScheduleTest, TheHoveredCellAndTheLessonsWaitPulseWhileTheyShow) {
  std::unique_ptr<App> app = started_app();
  frames_while_asked(*app);
  app->window_event(shell, we::CursorMoved{400.0, 300.0});
  ASSERT_TRUE(app->core.input.hover.cell.has_value());
  // All 100 frames allowed were used, so the pulse was still asking when the count stopped.
  EXPECT_EQ(frames_while_asked(*app, 100), 100);

  // Over the toolbox the board glows nowhere: the frames stop.
  const sim_render::toolbox::Rect via =
      sim_render::toolbox::layout::toolbox_layout_with_density(1280.0f, 720.0f, 1.0f).slots[5];
  app->window_event(shell, we::CursorMoved{via.center_x(), via.center_y()});
  frames_while_asked(*app);
  EXPECT_FALSE(app->core.input.hover.cell.has_value());
  EXPECT_FALSE(round(*app));

  app->apply_imported_lesson(sim_core::board::to_json(default_board()),
                             "title: Start\n---\n<<wait_for placed_metal>>\nDone.\n===\n", true);
  ASSERT_TRUE(app->core.tutorial.has_value());
  // The pointer still rests on the toolbox and hovers no cell, so the hover glow cannot be what
  // keeps these frames coming.
  EXPECT_EQ(frames_while_asked(*app, 100), 100);
}

TEST_F(FrameScheduleTest, TheTooltipDelayWakesExactlyAtItsDueTime) {
  std::unique_ptr<App> app = started_app();
  // Pausing removes the tick deadline, which could otherwise come before the tooltip's and hide
  // it.
  app->core.input.commands.emplace_back(sim_core::sim::commands::SetPaused{true});
  frames_while_asked(*app);
  ASSERT_EQ(app->sleep_deadline, std::nullopt);

  const sim_render::toolbox::ToolboxLayout bar =
      sim_render::toolbox::layout::toolbox_layout_with_density(1280.0f, 720.0f, 1.0f);
  const auto& via = bar.slots[5];
  // Sets the moment of the hover apart from the last frame's time, so a delay counted from that
  // frame would give a different deadline.
  clock.advance(0.25);
  const Instant rested = clock.now;
  app->window_event(shell, we::CursorMoved{via.center_x(), via.center_y()});
  ASSERT_EQ(app->core.input.toolbox.hover_since, rested);
  frames_while_asked(*app);
  EXPECT_EQ(app->core.input.toolbox.tooltip, sim_vocabulary::toolbox::ToolboxHit::none());
  // The frames just run have moved the clock on, but the delay still counts from when the pointer
  // came to rest.
  EXPECT_EQ(app->sleep_deadline, rested + sim_shell::toolbox::kTooltipDelay);

  const size_t frames = frames_drawn(*app);
  sleep_until_deadline(*app);
  EXPECT_EQ(app->core.input.toolbox.tooltip, app->core.input.toolbox.hovered);
  EXPECT_NE(app->core.input.toolbox.tooltip, sim_vocabulary::toolbox::ToolboxHit::none());
  // The wake itself draws the tooltip, with no redraw request in between.
  EXPECT_EQ(frames_drawn(*app), frames + 1);
  // Shown: nothing more to wait for.
  EXPECT_EQ(app->sleep_deadline, std::nullopt);
  EXPECT_FALSE(round(*app));
}

TEST_F(FrameScheduleTest, AFrameTheSurfaceDidNotTakeIsTriedAgainAndAResumedWindowRedraws) {
  std::unique_ptr<App> app = started_app();
  frames_while_asked(*app);
  auto& render = static_cast<FakeRenderContext&>(*app->core.render);
  // One Skipped result is queued, and the fake presents again once it is used up. The first round
  // below therefore meets the skip, the second presents, and the third finds nothing to do.
  render.results.emplace_back(FrameOutcome::Skipped);
  app->window_event(shell, we::Focused{true});
  EXPECT_TRUE(round(*app));
  // The skipped frame left the screen stale: the next one is asked for at once.
  EXPECT_TRUE(round(*app));
  EXPECT_FALSE(round(*app));

  app->user_event(shell, ue::SetSuspended{true});
  EXPECT_FALSE(round(*app));
  // The board is not paused, yet no tick deadline is left: suspension stops the waking as well as
  // the drawing.
  EXPECT_EQ(app->sleep_deadline, std::nullopt);
  app->user_event(shell, ue::SetSuspended{false});
  EXPECT_TRUE(round(*app));
}

// --- The idle window's rules.

TEST_F(FrameScheduleTest, PulsesComeToRestTenSecondsAfterTheLastInputAtFullStrength) {
  std::unique_ptr<App> app = started_app();
  app->core.input.commands.emplace_back(sim_core::sim::commands::SetPaused{true});
  frames_while_asked(*app);
  app->window_event(shell, we::CursorMoved{400.0, 300.0});
  ASSERT_TRUE(app->core.input.hover.cell.has_value());
  const Instant moved = clock.now;
  // The limit has to exceed the rest time. Ten seconds already take about 600 frames, the default
  // limit, while 2000 frames allow some 33 seconds.
  const int frames = frames_while_asked(*app, 2000);
  EXPECT_FALSE(round(*app));
  // About ten seconds of frames at 60 a second, then nothing until something happens.
  EXPECT_GE(clock.now - moved, kPulseRestAfter);
  // The slack of 100 ms is six frames at 60 a second.
  EXPECT_LT(clock.now - moved, kPulseRestAfter + 100ms);
  EXPECT_GT(frames, 500);
  EXPECT_EQ(app->sleep_deadline, std::nullopt);
  // The outline stays, drawn at full strength.
  const FakeRenderContext::Frame& last = static_cast<FakeRenderContext&>(*app->core.render).frames.back();
  ASSERT_TRUE(last.hover.has_value());
  EXPECT_FLOAT_EQ(last.hover->intensity, 1.0f);

  // The next input sets the pulse going again.
  app->window_event(shell, we::CursorMoved{401.0, 300.0});
  EXPECT_EQ(frames_while_asked(*app, 100), 100);

  // A lesson's highlights and wait bar rest the same way, at their crest.
  app->apply_imported_lesson(sim_core::board::to_json(default_board()),
                             "title: Start\n---\n<<highlight tool_0>>\n<<wait_for placed_metal>>\n===\n", false);
  // Another input gives the rest time a fresh start, so the lesson's pulse is followed from its
  // beginning to its rest.
  app->window_event(shell, we::CursorMoved{400.0, 300.0});
  frames_while_asked(*app, 2000);
  EXPECT_FALSE(round(*app));
  ASSERT_TRUE(app->core.tutorial.has_value());
  EXPECT_EQ(app->core.tutorial->highlight_pulse, 1.0f);
  EXPECT_EQ(app->sleep_deadline, std::nullopt);
}

TEST_F(FrameScheduleTest, TheHoverEndsWhenThePointerLeavesTheWindow) {
  std::unique_ptr<App> app = started_app();
  app->core.input.commands.emplace_back(sim_core::sim::commands::SetPaused{true});
  frames_while_asked(*app);
  // On the board, then on a toolbox button: each leaves by its edge.
  const sim_render::toolbox::Rect via =
      sim_render::toolbox::layout::toolbox_layout_with_density(1280.0f, 720.0f, 1.0f).slots[5];
  // The button's centre is widened to double because both pairs in the list must have the same
  // type.
  for (const auto& [x, y] : {std::pair{400.0, 300.0}, std::pair{double{via.center_x()}, double{via.center_y()}}}) {
    app->window_event(shell, we::CursorMoved{x, y});
    frames_while_asked(*app, 30);
    app->window_event(shell, we::CursorLeft{});
    // The hover ends with the event itself, before a frame runs. The same check after the frames
    // makes sure they do not bring it back from a remembered pointer position.
    EXPECT_FALSE(app->core.input.hover.cell.has_value());
    // A handful of frames may clear the highlight, but the ten seconds of pulsing must not run on.
    EXPECT_LT(frames_while_asked(*app), 5);
    EXPECT_FALSE(round(*app));
    EXPECT_FALSE(app->core.input.hover.cell.has_value());
    EXPECT_TRUE(app->core.input.toolbox.hovered.is_none());
    EXPECT_EQ(app->sleep_deadline, std::nullopt);
    const FakeRenderContext::Frame& last = static_cast<FakeRenderContext&>(*app->core.render).frames.back();
    // Checks what was last drawn and not just the input state, since an outline left in that frame
    // would stay on the screen.
    EXPECT_FALSE(last.hover.has_value());
  }
  // Coming back, the pointer hovers again.
  app->window_event(shell, we::CursorEntered{});
  app->window_event(shell, we::CursorMoved{400.0, 300.0});
  EXPECT_TRUE(app->core.input.hover.cell.has_value());
}

TEST_F(FrameScheduleTest, AHiddenWindowDrawsNothingWhileItsSimulationRunsOn) {
  std::unique_ptr<App> app = started_app(clocked_wire());
  frames_while_asked(*app);
  app->window_event(shell, we::VisibilityChanged{false});
  // Serves whatever hiding the window asked for, so that the frame count taken next is a settled
  // baseline.
  frames_while_asked(*app);
  const size_t frames = frames_drawn(*app);
  const uint64_t tick = app->core.sim.electrical.tick;
  const uint64_t live = app->core.sim.electrical.live_revision;
  // Each wake must still run one tick, which the count of exactly 20 confirms afterwards.
  for (int i = 0; i < 20; ++i) {
    sleep_until_deadline(*app);
    frames_while_asked(*app);
  }
  EXPECT_EQ(app->core.sim.electrical.tick, tick + 20);
  // Levels did change, which in a visible window would have drawn frames. The unchanged frame
  // count below is therefore due to the window being hidden.
  EXPECT_NE(app->core.sim.electrical.live_revision, live);
  // Exposes and input while hidden draw nothing either.
  app->window_event(shell, we::RedrawRequested{});
  app->window_event(shell, we::CursorMoved{400.0, 300.0});
  frames_while_asked(*app);
  EXPECT_EQ(frames_drawn(*app), frames);

  app->window_event(shell, we::VisibilityChanged{true});
  // Showing the window asks for a frame by itself, and a single one brings the screen up to date
  // with the ticks that ran unseen.
  EXPECT_TRUE(round(*app));
  EXPECT_EQ(frames_drawn(*app), frames + 1);
}

}  // namespace
}  // namespace sim_shell::runtime
