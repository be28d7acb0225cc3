#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/frame/overlay.h"
#include "sim_render/grid/views.h"
#include "sim_shell/input/input_state.h"
#include "sim_shell/probes/probe_history.h"
#include "sim_shell/probes/probe_set.h"
#include "sim_shell/probes/strip_layout.h"
#include "sim_shell/runtime/camera_motion.h"
#include "sim_shell/runtime/frame_schedule.h"
#include "sim_shell/runtime/port_labels.h"
#include "sim_shell/runtime/render_seam.h"
#include "sim_shell/runtime/run_speed.h"
#include "sim_shell/runtime/user_events.h"
#include "sim_tutorial/runtime/tutorial_runtime.h"
#include "sim_tutorial/types/vectors_check.h"

// The application core: editor input, the simulation, the optional render context and
// the frame and autosave bookkeeping. Knows nothing of windows; `App` feeds it.
namespace sim_shell::runtime {

// The window's events are the editor's vocabulary; the runtime routes them.
using input::Clock;
using input::Instant;
using input::PhysicalSize;
using input::WindowEvent;
namespace window_events = input::window_events;

inline constexpr std::string_view kCoreLogTarget = "sim_shell::runtime::core";

// Simulated seconds per tick and the most ticks one frame runs.
inline constexpr float kTickStep = 0.05f;
inline constexpr uint64_t kMaxTicksPerFrame = 5;
// Wall time one frame may add to the tick accumulator.
inline constexpr float kMaxTickCatchUp = 0.25f;
// Viewport used before a surface exists.
inline constexpr float kFallbackViewportWidth = 800.0f;
inline constexpr float kFallbackViewportHeight = 600.0f;
inline constexpr float kMinDensity = 1.0f;
inline constexpr float kMaxDensity = 4.0f;

// Ordering id of the run speed's label block, clear of the lesson panel's and the
// probe strip's ids in the label atlas.
inline constexpr uint64_t kSpeedBadgeTextId = 900;

// The message that covers the window while it is taller than wide.
inline constexpr std::string_view kPortraitMessage = "Switch to landscape mode to play.";
// The note while a design is laid out: the prefix, then the file's name.
inline constexpr std::string_view kDesignLayoutNote = "Laying out ";
// The zoom counts as easing (the toolbox dims) until it is this close to its target.
inline constexpr float kZoomSettledDistance = 0.05f;

// One autosave job: the revision it writes and that board. The board's pages are
// immutable and shared, so the snapshot costs a few pointers; the save thread turns it
// into text.
struct PendingAutosave {
  uint64_t revision = 0;
  std::shared_ptr<const sim_core::board::Board> board;
};

// Time steps of one frame, in seconds. `raw_dt` is wall time since the last frame (0 when
// the clock went backwards) and drives the simulation; `frame_dt` drives animations and
// turns a long stall into one 60 Hz step.
struct FrameTimes {
  float raw_dt = 0.0f;
  float frame_dt = 0.0f;
};

FrameTimes measure_frame_times(Instant last_frame_at, Instant now);

// Scale factor to UI density: clamped to 1..4, 1 when not finite.
float density_from_scale_factor(double scale_factor);

// The window is at least as tall as it is wide (a zero width counts as portrait).
bool is_portrait(PhysicalSize size);

struct Viewport {
  float width = kFallbackViewportWidth;
  float height = kFallbackViewportHeight;
};

// Without input for this long the pulses (the hovered cell, the lesson's highlights) come
// to rest at full strength, as a desktop's cursor stops blinking, and an idle window draws
// nothing.
inline constexpr std::chrono::seconds kPulseRestAfter{10};

struct AppCore {
  input::InputState input;
  // The floating cells as the renderer reads cells: a simulation state (never run) on
  // the floating block, rebuilt when the block changes.
  sim_core::sim::SimState floating_preview;
  // Board revision last confirmed written by autosave.
  uint64_t last_saved_revision = 0;
  // Revision handed to the running autosave.
  std::optional<uint64_t> pending_autosave_revision;
  std::unique_ptr<RenderContext> render;
  sim_core::sim::SimState sim;
  // The ports of the waveform strip with their recent levels.
  probes::ProbeSet probes;
  // Where each undo and redo entry of the board took the probes.
  probes::ProbeHistory probe_history;
  // The running lesson, from its LessonImported event until it ends or is replaced.
  std::optional<sim_tutorial::runtime::TutorialRuntime> tutorial;
  // Shown at the top of the window while a design is laid out in the background.
  std::optional<std::string> busy_note;
  // The lesson prompt last written to the log.
  uint64_t tutorial_logged_prompt = 0;
  // The running lesson's vectors tables (by name) and the course's lesson after it.
  std::map<std::string, std::string> lesson_tables;
  std::optional<std::string> next_lesson;
  // The running lesson's name in the course, and, once it ended well, its design (when it
  // showed a score) for the progress file, which App writes.
  std::optional<std::string> lesson_name;
  struct LessonFinished {
    std::string name;
    std::optional<sim_tutorial::types::LessonScore> score;
  };
  std::optional<LessonFinished> lesson_finished;
  // The board revision the running lesson's checks last looked at.
  uint64_t lesson_seen_revision = 0;
  // What the lesson asked of the host this frame, carried out by App once the frame's
  // duties are done.
  enum class LessonRequest : uint8_t { NextLesson = 0, RestoreBoard = 1 };
  std::optional<LessonRequest> lesson_request;
  Instant last_frame_at{};
  // The last keyboard, mouse or touch event; the pulses come to rest a while after it.
  Instant last_input_at{};
  // The window is hidden or minimised: nothing is drawn, the simulation goes on.
  bool hidden = false;
  // Window height is at least its width: the editor is blocked and only a message shows.
  bool portrait = false;
  // Unspent simulation time, seconds.
  float tick_accumulator = 0.0f;
  uint64_t ticks_this_frame = 0;
  RunSpeed run_speed = RunSpeed::Normal;
  TickRateMeter tick_rate;
  // The wall clock the ticks of a frame are timed by (their budget at the higher speeds,
  // the measured rate); tests put a clock of their own in.
  std::function<Instant()> tick_clock = [] { return Clock::now(); };
  float density = 1.0f;
  // The board on screen is the user's own and may be autosaved.
  bool autosave_enabled = true;
  // Frame updates and drawing are stopped.
  bool suspended = false;
  // Frames handed to the renderer since start-up; logged at exit.
  uint64_t frames_presented = 0;
  // What the last frame the surface took showed; absent when the screen is stale.
  std::optional<PictureState> drawn_picture;
  // Input or a window change arrived after the last frame.
  bool window_events_since_frame = false;

  // The lists the presented frame borrows, kept between frames so that their storage is
  // reused rather than allocated every frame.
  std::vector<sim_render::frame::OverlayQuad> frame_overlay_quads;
  std::vector<sim_render::frame::OverlayTextBlock> frame_overlay_text_blocks;
  // The ports' labels, kept from frame to frame while the board and the camera stay.
  PortLabelLayout port_labels;
  std::vector<sim_render::frame::OverlayElement> frame_overlay_elements;
  std::vector<sim_render::grid::PreviewEntry> frame_preview_entries;

  // The core at start-up: `board` loaded and running, its revision counted as saved.
  static AppCore start(sim_core::board::Board board, Instant now);

  // Surface size (each side at least 1) once a render context exists, else 800 x 600.
  Viewport viewport() const;
  input::InputContext input_context() const;
  // A pinch (two fingers) or a mouse pan drag is in progress.
  bool gesture_active() const;
  // What the camera motion needs to know of this frame: the viewport, the gesture, and
  // (only when `with_board`, as it costs a pass over the tiles) the board's extent with
  // the toolbox's share of the window that a fitted board stays clear of.
  CameraActionFrame camera_action_frame(float frame_dt, bool with_board) const;
  // No input came for kPulseRestAfter up to the last frame.
  bool pulses_resting() const;
  // Where the pointer of the current input source is: the mouse cursor or the last touch.
  std::optional<sim_core::camera::Vec2> pointer_position() const;
  // The cell under that pointer.
  std::optional<sim_core::cell::Cell> pointer_cell() const;

  // Installs a new render context, dropping any previous one.
  void gpu_ready(std::unique_ptr<RenderContext> context);

  // The frame update: pointer hover and toolbox timers, camera actions, zoom easing, pan
  // inertia, simulation stepping and the running lesson's duties.
  // `now` times the toolbox tooltip, the Reset Board hold and the lesson's pulse.
  void update_frame(const FrameTimes& times, Instant now);
  // Drains the queued commands into the simulation and runs the fixed-step ticks at the
  // run speed (or, while paused, the single ticks "." asked for); the probes follow the
  // board and record every tick. Returns whether the commands held an ApplyEdits.
  bool step_simulation(float raw_dt);
  // The ticks of one frame faster than 1x: `multiplier` ticks per 1x tick (0: as fast as
  // it goes) within kTickBudgetPerFrame of wall time.
  void run_budgeted_ticks(uint32_t multiplier);
  // Puts `board` in place of the current one: the simulation starts over on it (running
  // when asked), the camera frames it, and the selection, which belonged to the old
  // board, follows. The probes belonged to the old board too: the new one starts with
  // none.
  void replace_board(sim_core::board::Board board, bool start_running);

  // The frame for the current state: the portrait message alone, or the board with the
  // editor's preview, selection, hover and toolbox and the lesson's panel and highlights.
  // Borrows from the core.
  FrameInput frame_input();
  // Where the waveform strip goes in `view`, below `lesson_panel`; absent when nothing is
  // probed, there is no room, or a picker or the settings menu is open over it.
  std::optional<probes::StripLayout> probe_strip_layout(Viewport view,
                                                        std::optional<sim_core::Rect> lesson_panel) const;
  // The running lesson's panel, while it shows one.
  std::optional<sim_core::Rect> lesson_panel(Viewport view) const;
  // Brings what input reads of the screen (density, the strip's place) up to date; called
  // before every event and frame.
  void refresh_input_geometry();
  // Adds the waveform strip of the probes to the frame's overlay lists, below
  // `lesson_panel` when a lesson shows one, unless a picker or the settings menu is open.
  // The block shelf's name field or picker, over everything but the lesson panel.
  void append_shelf_panel(Viewport view);
  void append_probe_strip(Viewport view, std::optional<sim_core::Rect> lesson_panel);
  // Adds the run speed to the frame's overlay lists while it is not 1x on a running
  // simulation.
  void append_speed_badge(Viewport view);
  void append_busy_note(Viewport view);
  // Submits one frame. `window_size` is the window's inner size read at the start of the
  // frame (absent without a window); a lost or suboptimal surface is reconfigured to it.
  void present(std::optional<PhysicalSize> window_size);
  void present_result(const FrameResult& result, std::optional<PhysicalSize> window_size);

  // The autosave job for the current board, unless it is saved, being saved, or autosave
  // is off. Marks the revision as pending.
  std::optional<PendingAutosave> take_pending_autosave();
};

// The one way a whole board enters the simulation: replaces the board (clearing the
// histories and stopping the run), optionally starts it, and frames the camera on it.
void load_board_into_sim(sim_core::sim::SimState& sim, sim_core::board::Board board, bool start_running);

}  // namespace sim_shell::runtime
