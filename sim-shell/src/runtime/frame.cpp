// The frame: what runs on every redraw, resize and wheel event.
#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "sim_shell/runtime/app.h"
#include "sim_shell/runtime/camera_motion.h"
#include "sim_shell/runtime/core.h"

namespace sim_shell::runtime {

void AppCore::update_frame(const FrameTimes& times) {
  input.density = density;
  // The pointer hover, the toolbox timers and the lesson's per-frame duties belong here
  // as well, next to the camera and the simulation, once input and lessons provide them.

  // Camera: the actions input queued, then the animations they started.
  const Viewport view = viewport();
  const bool gesture = gesture_active();
  const std::vector<input::CameraAction> actions = std::exchange(input.camera_actions, {});
  apply_camera_actions(sim.camera, actions,
                       CameraActionFrame{.frame_dt = times.frame_dt,
                                         .viewport_width = view.width,
                                         .viewport_height = view.height,
                                         .gesture_active = gesture});
  ease_zoom(sim.camera, times.frame_dt, view.width, view.height);
  if (!gesture) apply_pan_inertia(sim.camera, times.frame_dt);

  step_simulation(times.raw_dt);
}

void AppCore::step_simulation(float raw_dt) {
  std::vector<sim_core::sim::Command> commands = std::exchange(input.commands, {});
  // Time saved up by the previous run must not flow into the next one.
  const bool stops = std::any_of(commands.begin(), commands.end(), [](const sim_core::sim::Command& command) {
    return std::holds_alternative<sim_core::sim::commands::Stop>(command);
  });
  if (stops) tick_accumulator = 0.0f;
  sim_core::sim::apply_commands(sim, std::move(commands));

  ticks_this_frame = 0;
  if (sim.paused) {
    tick_accumulator = 0.0f;
    return;
  }
  // Wall time, capped, so a stall runs at most a few ticks rather than snowballing.
  tick_accumulator += std::min(raw_dt, kMaxTickCatchUp);
  for (uint64_t tick = 1; tick <= kMaxTicksPerFrame; ++tick) {
    if (tick_accumulator < kTickStep) break;
    tick_accumulator -= kTickStep;
    ticks_this_frame = tick;
    sim.tick();
  }
}

void App::run_frame(Instant now) {
  std::optional<PhysicalSize> window_size;
  if (window) window_size = sync_surface_from_window(*window, false);

  const FrameTimes times = measure_frame_times(core.last_frame_at, now);
  core.last_frame_at = now;

  if (core.portrait) {
    core.present(window_size);
  } else if (!core.suspended) {
    core.update_frame(times);
    core.present(window_size);
    flush_board_autosave();
    sync_ui_cursor();
    // Draw continuously while there is something to draw with.
    if (core.render) request_redraw();
    return;
  }
  flush_board_autosave();
  sync_ui_cursor();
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
  const input::InputState& input = core.input;
  if (!core.portrait && input.input_source == input::InputSource::Mouse) {
    if (input.pan_anchor) {
      shape = input::UiCursor::Grabbing;
    } else if (input.space_held) {
      shape = input::UiCursor::Grab;
    }
    // Otherwise the toolbox and the board under the cursor decide; until they offer
    // their own shapes the arrow stays.
  }
  window->set_cursor(shape);
}

}  // namespace sim_shell::runtime
