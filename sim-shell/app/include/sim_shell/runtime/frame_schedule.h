#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim_shell/input/input_state.h"

// When the next frame runs. Frames are not requested continuously: consecutive frames of
// a window nobody touches are identical, so a frame is drawn only when the picture can
// differ from the last one drawn. It can differ after input or a window change; after a
// board, live-level, run-state or lesson-prompt change (compared here with what the last
// drawn frame showed); while something animates (zoom easing, pan inertia, the hovered
// cell's pulse, the tool highlight sliding, the Reset Board hold, the lesson's pulse);
// when a heads-up timer comes due (the tooltip delay, the touch toolbox hold); and when
// queued work waits for a frame. Otherwise the loop sleeps until the next event or, while
// the simulation runs, until its next tick; a tick that changed nothing is not drawn.
namespace sim_shell::runtime {

struct AppCore;
using input::Instant;

// What a drawn frame showed that can change without input: the revisions ticks and
// lessons move, the run state, the lesson's prompt and the surface.
struct PictureState {
  uint64_t board_revision = 0;
  uint64_t live_revision = 0;
  bool running = false;
  bool paused = false;
  bool can_undo = false;
  bool can_redo = false;
  bool lesson = false;
  uint64_t lesson_prompt_serial = 0;
  // The probe strip scrolls with every tick while it shows: the probes and the tick.
  uint64_t probes_revision = 0;
  uint64_t probed_tick = 0;
  bool portrait = false;
  std::optional<std::string> busy_note;
  float density = 1.0f;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;

  friend bool operator==(const PictureState&, const PictureState&) = default;
};

struct FrameScheduleInputs {
  // Frames are drawn at all: a GPU context exists and the window is neither portrait,
  // suspended nor hidden. Otherwise frames run only for the events that ask for one, and,
  // while the window is hidden, for the simulation's ticks and queued work.
  bool drawing = false;
  bool hidden = false;
  PictureState picture;
  // What the last drawn frame showed; absent before the first one, or when what is on
  // screen is stale (after a suspension, or a frame the surface did not take).
  std::optional<PictureState> drawn;
  // Input or a window change (expose, resize, scale, focus) arrived since the last frame.
  bool window_events = false;
  // Something moves from one frame to the next.
  bool animating = false;
  // Commands, camera actions or lesson actions wait for the next frame.
  bool work_queued = false;
  // The earliest heads-up timer still to fire.
  std::optional<Instant> timer_due;
  // When the next simulation tick is due; absent while the simulation is paused.
  std::optional<Instant> tick_due;
};

enum class FrameWakeKind : uint8_t { RedrawNow = 0, SleepUntil = 1, SleepUntilEvent = 2 };

struct FrameWake {
  FrameWakeKind kind = FrameWakeKind::SleepUntilEvent;
  // For SleepUntil: when the next frame runs, unless an event comes first.
  Instant at{};

  friend bool operator==(const FrameWake&, const FrameWake&) = default;
};

// The decision after a frame, or after the loop handled its events: draw again at once,
// sleep until the earlier of the next timer and the next tick, or sleep until an event.
FrameWake next_frame_wake(const FrameScheduleInputs& schedule);

// Whether a frame run because a sleep ended (no event asked for it) draws: only when the
// picture can differ from the last one drawn, or when a timer that was pending before the
// frame (`timer_due_before`) has come due by `now`.
bool woken_frame_draws(const FrameScheduleInputs& after_update, std::optional<Instant> timer_due_before, Instant now);

// The parts of the schedule read from the core.
PictureState picture_state(const AppCore& core);
// Zoom easing (including its final snap) or pan inertia moves the camera.
bool camera_animating(const AppCore& core);
// The hovered cell pulses where it can be seen, the selection ring slides, the Reset Board hold fills, or the
// lesson's pulse swings (or still has to come to rest).
bool heads_up_animating(const AppCore& core);
// The tooltip delay or the touch toolbox hold, whichever fires first.
std::optional<Instant> next_heads_up_timer(const input::InputState& input);
// The instant the fixed-step accumulator reaches the next tick, counted from the last
// frame; absent while paused.
std::optional<Instant> next_tick_due(const AppCore& core);
// Everything above, with `drawing` from the core's flags and `drawn` from its record of
// the last drawn frame.
FrameScheduleInputs frame_schedule_inputs(const AppCore& core);

}  // namespace sim_shell::runtime
