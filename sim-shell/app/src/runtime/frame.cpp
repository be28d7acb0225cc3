// The frame: what runs on every redraw, resize and wheel event.
#include <algorithm>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "sim_render/toolbox/layout.h"
#include "sim_shell/input/port.h"
#include "sim_shell/input/toolbox_bridge.h"
#include "sim_shell/input/ui_cursor.h"
#include "sim_shell/runtime/app.h"
#include "sim_shell/runtime/camera_motion.h"
#include "sim_shell/runtime/core.h"
#include "sim_shell/runtime/frame_schedule.h"
#include "sim_shell/runtime/run_speed.h"
#include "sim_shell/runtime/tutorial/host.h"

namespace sim_shell::runtime {

namespace lesson_host = core::tutorial;

CameraActionFrame AppCore::camera_action_frame(float frame_dt, bool with_board) const {
  const Viewport view = viewport();
  CameraActionFrame frame{.frame_dt = frame_dt,
                          .viewport_width = view.width,
                          .viewport_height = view.height,
                          .gesture_active = gesture_active()};
  if (!with_board) return frame;
  frame.board = board_bounds(sim.board);
  const sim_render::toolbox::ToolboxLayout bar =
      sim_render::toolbox::layout::toolbox_layout_with_density(view.width, view.height, density);
  frame.fit_bottom_inset = std::max(0.0f, view.height - bar.bar.y0);
  if (const std::optional<sim_core::Rect> panel = lesson_panel(view)) frame.fit_top_inset = std::max(0.0f, panel->y1);
  return frame;
}

void AppCore::update_frame(const FrameTimes& times, Instant now) {
  // What the lesson is told about at the end of the frame is what changed from here.
  const lesson_host::FrameBefore before = lesson_host::remember_frame(input, sim);
  refresh_input_geometry();

  // Pointer: the hover and the toolbox targets follow it even when it stands still, as
  // the board or the camera may move under it.
  const Viewport view = viewport();
  const input::InputContext context = input_context();
  std::optional<sim_core::camera::Vec2> pointer;
  switch (input.input_source) {
    case input::InputSource::Mouse:
      pointer = input.pointer_outside ? std::nullopt : input.cursor;
      input::update_toolbox_target(input, pointer, view.width, view.height, now);
      break;
    case input::InputSource::Touch: pointer = input.last_touch_position; break;
    case input::InputSource::Undetermined: break;
  }
  input::update_grid_hover(input, pointer, context);
  input::sync_invalid_place_for_frame(input, pointer, context);
  input::update_toolbox_timers(input, context, times.frame_dt, now);
  if (pulses_resting()) {
    input::rest_hover_pulse(input);
  } else if (times.frame_dt > 0.0f) {
    input::advance_hover_time(input, times.frame_dt);
  }

  // Camera: the actions input queued, then the animations they started.
  const bool gesture = gesture_active();
  const std::vector<input::CameraAction> actions = std::exchange(input.camera_actions, {});
  apply_camera_actions(sim.camera, actions, camera_action_frame(times.frame_dt, !actions.empty()));
  ease_zoom(sim.camera, times.frame_dt, view.width, view.height);
  if (!gesture) apply_pan_inertia(sim.camera, times.frame_dt);

  const bool applied_edits = step_simulation(times.raw_dt);
  if (tutorial) lesson_host::run_frame_duties(*this, before, applied_edits, now, pulses_resting());
}

bool AppCore::step_simulation(float raw_dt) {
  std::vector<sim_core::sim::Command> commands = std::exchange(input.commands, {});
  bool stops = false;
  bool edits = false;
  for (const sim_core::sim::Command& command : commands) {
    stops = stops || std::holds_alternative<sim_core::sim::commands::Stop>(command);
    edits = edits || std::holds_alternative<sim_core::sim::commands::ApplyEdits>(command);
  }
  // Time saved up by the previous run must not flow into the next one.
  if (stops) tick_accumulator = 0.0f;
  // One command at a time, so that the probes follow each move, undo and redo with the
  // board; the circuit settles once after the list, as apply_commands would.
  bool changed = false;
  for (sim_core::sim::Command& command : commands) {
    const probes::HistoryStep step = probes::history_step_of(command);
    std::vector<sim_core::cell::Cell> before = probes.cells();
    const probes::FollowPlan follow = probes::plan_follow(probes, sim.board, std::span(&command, 1));
    const bool command_changed = sim_core::sim::apply_command(sim, std::move(command));
    changed = command_changed || changed;
    if (!command_changed) continue;
    // An undo or a redo takes the probes where the history says; anything else moves them
    // with its edits.
    const bool steps_history = step == probes::HistoryStep::Undone || step == probes::HistoryStep::Redone;
    if (!steps_history) probes::finish_follow(probes, follow, sim.board);
    probes::follow_history(probe_history, probes, sim.board, step,
                           step == probes::HistoryStep::Recorded
                               ? probes::followed_change(std::move(before), follow, probes)
                               : probes::ProbeChange{});
  }
  if (changed) sim_core::sim::settle_after_commands(sim);
  // The board changes only here and in replace_board: the selection follows it at once.
  input.selection.sync_revision(&sim.board);
  for (const sim_core::cell::Cell cell : std::exchange(input.probe_toggles, {})) {
    probes::toggle_probe(probes, sim.board, cell);
  }
  // A stopped simulation has no levels to remember.
  if (!sim.running) probes::clear_histories(probes);

  ticks_this_frame = 0;
  run_speed = cycled_run_speed(stepped_run_speed(run_speed, std::exchange(input.speed_steps, 0)),
                               std::exchange(input.speed_cycles, 0));
  const uint32_t step_ticks = std::exchange(input.step_ticks, 0);
  if (sim.paused) {
    tick_accumulator = 0.0f;
    // "." while paused: the very tick the clock would run, once per press.
    for (uint32_t step = 0; step < step_ticks && sim.running; ++step) {
      sim.tick();
      probes::sample_levels(probes, sim);
      ++ticks_this_frame;
    }
    return edits;
  }
  // Wall time, capped, so a stall runs at most a few ticks rather than snowballing.
  tick_accumulator += std::min(raw_dt, kMaxTickCatchUp);
  const uint32_t multiplier = run_speed_info(run_speed).multiplier;
  if (multiplier == 1) {
    for (uint64_t tick = 1; tick <= kMaxTicksPerFrame; ++tick) {
      if (tick_accumulator < kTickStep) break;
      tick_accumulator -= kTickStep;
      ticks_this_frame = tick;
      sim.tick();
      probes::sample_levels(probes, sim);
    }
  } else {
    run_budgeted_ticks(multiplier);
  }
  if (ticks_this_frame > 0) tick_rate.record(tick_clock(), ticks_this_frame);
  return edits;
}

void AppCore::run_budgeted_ticks(uint32_t multiplier) {
  // Faster than 1x the ticks stop when the frame's budget is spent, so that input and
  // drawing keep their turn; as fast as it goes (multiplier 0) they run until then.
  const Instant deadline = tick_clock() + kTickBudgetPerFrame;
  const float step = multiplier > 0 ? kTickStep / static_cast<float>(multiplier) : 0.0f;
  bool out_of_time = false;
  while (multiplier == 0 || tick_accumulator >= step) {
    if (ticks_this_frame > 0 && tick_clock() >= deadline) {
      out_of_time = true;
      break;
    }
    tick_accumulator -= step;
    ++ticks_this_frame;
    sim.tick();
    probes::sample_levels(probes, sim);
  }
  // Time the budget could not run is dropped rather than carried into the next frames.
  if (out_of_time || multiplier == 0) tick_accumulator = 0.0f;
}

void App::run_frame(Instant now, FrameTrigger trigger) {
  std::optional<PhysicalSize> window_size;
  if (window) window_size = sync_surface_from_window(*window, false);

  const FrameTimes times = measure_frame_times(core.last_frame_at, now);
  core.last_frame_at = now;

  // A hidden window shows nothing to draw for.
  const bool may_draw = !core.hidden;
  if (core.portrait) {
    if (may_draw && trigger == FrameTrigger::Requested) core.present(window_size);
  } else if (!core.suspended) {
    const std::optional<Instant> timer_due = next_heads_up_timer(core.input);
    core.update_frame(times, now);
    perform_lesson_request();
    // A tick that changed nothing leaves the screen as it is.
    if (may_draw &&
        (trigger == FrameTrigger::Requested || woken_frame_draws(frame_schedule_inputs(core), timer_due, now))) {
      core.present(window_size);
    }
  }
  flush_board_autosave();
  sync_ui_cursor();
  core.window_events_since_frame = false;
  schedule_next_frame();
}

void App::schedule_next_frame() {
  // Frames are not requested one after another: the picture changes only on the causes
  // next_frame_wake weighs, and between them the loop sleeps.
  const FrameWake wake = next_frame_wake(frame_schedule_inputs(core));
  sleep_deadline.reset();
  switch (wake.kind) {
    case FrameWakeKind::RedrawNow: request_redraw(); return;
    case FrameWakeKind::SleepUntil: sleep_deadline = wake.at; break;
    case FrameWakeKind::SleepUntilEvent: break;
  }
  // An unsaved edit waiting out a failed save's retry wakes the loop when the wait ends.
  const bool unsaved = core.autosave_enabled && core.sim.board.revision() != core.last_saved_revision;
  if (autosave_retry_at && unsaved && !autosave_in_flight) {
    sleep_deadline = sleep_deadline ? std::min(*sleep_deadline, *autosave_retry_at) : *autosave_retry_at;
  }
}

PhysicalSize App::sync_surface_from_window(Window& target, bool request_redraw_on_change) {
  const PhysicalSize size = target.inner_size();
  core.density = density_from_scale_factor(target.scale_factor());

  const bool portrait = is_portrait(size);
  const bool portrait_changed = portrait != core.portrait;
  core.portrait = portrait;

  bool resized = false;
  if (core.render) {
    const SurfaceSize wanted{std::max<uint32_t>(size.width, 1), std::max<uint32_t>(size.height, 1)};
    if (core.render->surface_size() != wanted) {
      core.render->resize(wanted.width, wanted.height);
      resized = true;
    }
  }
  if (request_redraw_on_change && (portrait_changed || resized)) request_redraw();
  return size;
}

void App::sync_ui_cursor() {
  if (!window) return;
  input::UiCursor shape = input::UiCursor::Default;
  if (!core.portrait && core.input.input_source == input::InputSource::Mouse) {
    shape = input::mouse_cursor_shape(core.input, core.input_context());
    // The lesson panel lies over the board and the toolbox: its own shape wins there.
    const std::optional<sim_core::camera::Vec2> pointer = core.pointer_position();
    if (core.tutorial && pointer) {
      const Viewport view = core.viewport();
      const std::optional<input::UiCursor> panel =
          lesson_host::cursor_override(*core.tutorial, pointer->x, pointer->y, view.width, view.height);
      if (panel) shape = *panel;
    }
  }
  window->set_cursor(shape);
}

}  // namespace sim_shell::runtime
