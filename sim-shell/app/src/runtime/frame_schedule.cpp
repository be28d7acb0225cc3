#include "sim_shell/runtime/frame_schedule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "sim_core/camera/perspective.h"
#include "sim_shell/input/toolbox_bridge.h"
#include "sim_shell/runtime/camera_motion.h"
#include "sim_shell/runtime/core.h"

namespace sim_shell::runtime {

namespace {

std::optional<Instant> earliest(std::optional<Instant> a, std::optional<Instant> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The screen effect bends the picture by a few pixels; an outline this close to the
// window's edge may still show.
constexpr float kOnScreenMargin = 16.0f;

// Whether any part of the hovered cell lies in the window. A pointer that left the window
// keeps its hover, which pulses unseen once the cell is off screen.
bool hovered_cell_on_screen(const AppCore& core, sim_core::cell::Cell cell) {
  const Viewport view = core.viewport();
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  float max_y = -std::numeric_limits<float>::infinity();
  // The projection is monotonic along each axis, so the corners bound the cell.
  for (const float dx : {-1.0f, 1.0f}) {
    for (const float dy : {-1.0f, 1.0f}) {
      const sim_core::camera::Vec2 corner = sim_core::camera::perspective::project_world_to_screen(
          core.sim.camera, view.width, view.height, static_cast<float>(cell.x) * 2.0f + dx,
          static_cast<float>(cell.y) * 2.0f + dy);
      min_x = std::min(min_x, corner.x);
      max_x = std::max(max_x, corner.x);
      min_y = std::min(min_y, corner.y);
      max_y = std::max(max_y, corner.y);
    }
  }
  return max_x >= -kOnScreenMargin && min_x <= view.width + kOnScreenMargin && max_y >= -kOnScreenMargin &&
         min_y <= view.height + kOnScreenMargin;
}

bool picture_may_differ(const FrameScheduleInputs& schedule) {
  return schedule.drawn != schedule.picture || schedule.window_events || schedule.animating || schedule.work_queued;
}

}  // namespace

FrameWake next_frame_wake(const FrameScheduleInputs& schedule) {
  if (!schedule.drawing) {
    if (!schedule.hidden) return {FrameWakeKind::SleepUntilEvent, {}};
    // A hidden window draws nothing, but its simulation runs on.
    if (schedule.work_queued) return {FrameWakeKind::RedrawNow, {}};
    if (!schedule.tick_due) return {FrameWakeKind::SleepUntilEvent, {}};
    return {FrameWakeKind::SleepUntil, *schedule.tick_due};
  }
  if (picture_may_differ(schedule)) return {FrameWakeKind::RedrawNow, {}};
  const std::optional<Instant> due = earliest(schedule.timer_due, schedule.tick_due);
  if (!due) return {FrameWakeKind::SleepUntilEvent, {}};
  return {FrameWakeKind::SleepUntil, *due};
}

bool woken_frame_draws(const FrameScheduleInputs& after_update, std::optional<Instant> timer_due_before, Instant now) {
  if (!after_update.drawing) return false;
  // A timer changes heads-up state (a tooltip shows, a picker opens) that the revisions do
  // not count.
  if (timer_due_before && *timer_due_before <= now) return true;
  return picture_may_differ(after_update);
}

PictureState picture_state(const AppCore& core) {
  const Viewport view = core.viewport();
  return PictureState{
      .board_revision = core.sim.board.revision(),
      .live_revision = core.sim.electrical.live_revision,
      .running = core.sim.running,
      .paused = core.sim.paused,
      .can_undo = !core.sim.undo_stack.empty(),
      .can_redo = !core.sim.redo_stack.empty(),
      .lesson = core.tutorial.has_value(),
      .lesson_prompt_serial = core.tutorial ? core.tutorial->prompt_serial : 0,
      .probes_revision = core.probes.revision,
      .probed_tick = core.probes.probes.empty() ? 0 : core.sim.electrical.tick,
      .portrait = core.portrait,
      .busy_note = core.busy_note,
      .density = core.density,
      .viewport_width = view.width,
      .viewport_height = view.height,
  };
}

bool camera_animating(const AppCore& core) {
  const sim_core::camera::Camera& camera = core.sim.camera;
  // The easing ends with a snap onto the target that still moves the picture.
  if (std::fabs(camera.zoom - camera.zoom_target) >= kZoomSnapDistance || camera.focus_screen) return true;
  // Inertia waits while a gesture holds the camera, and stops below the stop speed
  // without moving it.
  if (core.gesture_active()) return false;
  const sim_core::camera::Vec2 v = camera.pan_velocity;
  return v.x * v.x + v.y * v.y >= kPanStopSpeed * kPanStopSpeed;
}

bool heads_up_animating(const AppCore& core) {
  const input::InputState& input = core.input;
  const toolbox::ToolboxState& toolbox = input.toolbox;
  // Resting pulses stand still; the frame that put them to rest drew them so.
  const bool resting = core.pulses_resting();
  if (!resting && input.hover.cell && hovered_cell_on_screen(core, *input.hover.cell)) return true;
  if (toolbox.tool && toolbox.highlight != static_cast<float>(*toolbox.tool)) return true;
  if (toolbox.reset_hold) return true;
  if (core.tutorial) {
    const sim_tutorial::runtime::TutorialRuntime& lesson = *core.tutorial;
    const bool pulsing = lesson.tool_highlight || lesson.element_highlight || !lesson.highlighted_cells.empty() ||
                         lesson.prompt.state == sim_tutorial::types::PromptState::Wait;
    // A pulse that has stopped is put to rest by one more frame.
    if ((pulsing && !resting) || lesson.highlight_started) return true;
  }
  return false;
}

std::optional<Instant> next_heads_up_timer(const input::InputState& input) {
  const toolbox::ToolboxState& toolbox = input.toolbox;
  std::optional<Instant> due;
  if (toolbox.hover_since && toolbox.tooltip != toolbox.hover_candidate) {
    due = *toolbox.hover_since + toolbox::kTooltipDelay;
  }
  if (input.touch_toolbox_hold && !input.touch_toolbox_hold->fired) {
    due = earliest(due, input.touch_toolbox_hold->started + input::kTouchToolboxHoldDelay);
  }
  return due;
}

std::optional<Instant> next_tick_due(const AppCore& core) {
  if (core.sim.paused) return std::nullopt;
  const float remaining = std::max(kTickStep - core.tick_accumulator, 0.0f);
  // Rounded up: waking a hair early would find the accumulator just short of a step.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<float>(remaining));
  return core.last_frame_at + wait;
}

FrameScheduleInputs frame_schedule_inputs(const AppCore& core) {
  const input::InputState& input = core.input;
  const bool lesson_actions = core.tutorial && !core.tutorial->actions.empty();
  return FrameScheduleInputs{
      .drawing = core.render != nullptr && !core.portrait && !core.suspended && !core.hidden,
      .hidden = core.hidden && !core.suspended,
      .picture = picture_state(core),
      .drawn = core.drawn_picture,
      .window_events = core.window_events_since_frame,
      .animating = camera_animating(core) || heads_up_animating(core),
      .work_queued =
          !input.commands.empty() || !input.camera_actions.empty() || !input.board_io_actions.empty() || lesson_actions,
      .timer_due = next_heads_up_timer(input),
      .tick_due = next_tick_due(core),
  };
}

}  // namespace sim_shell::runtime
