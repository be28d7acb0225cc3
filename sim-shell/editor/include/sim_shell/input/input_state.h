#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/camera/camera.h"
#include "sim_core/rect.h"
#include "sim_core/sim/sim_state.h"
#include "sim_shell/input/context.h"
#include "sim_shell/input/selection.h"
#include "sim_shell/input/shelf_panel.h"
#include "sim_shell/input/stroke.h"
#include "sim_shell/input/window_events.h"
#include "sim_shell/toolbox/toolbox_state.h"

// The single object that turns window events into editor behaviour. Input never edits
// the board: it appends commands, camera actions and board I/O requests that the frame
// drains, and keeps its own interaction state (hover, strokes, pans, presses).
namespace sim_shell::input {

// A pointer must move this many pixels from its press point before a press becomes a
// drag (Interact pans, deferred bridge presses becoming strokes).
inline constexpr float kDragThreshold = 4.0f;
// A finger is less precise than a mouse: it must move this far before a touch becomes a
// drag, and a two-finger centroid pans in steps of at least this much.
inline constexpr float kTouchDragThreshold = 10.0f;
// Wheel delta of one notch.
inline constexpr float kWheelUnitsPerNotch = 120.0f;
// Zoom steps per wheel notch (the camera moves steps / 5 levels).
inline constexpr int32_t kZoomStepsPerNotch = 5;
// Hover time grows this fast while a cell is hovered (drives the renderer's pulse).
inline constexpr float kHoverTimeRate = 4.0f;
// The hover time at which the pulse shows the outline at full strength: where it rests.
inline constexpr float kHoverRestTime = 1.5707964f;

// A left press of the Metal Bridge or Via tool, placed (one cell at the press point) on
// release however far the pointer moved.
struct PendingPress {
  MouseButton button;
  Vec2 point;
};

enum class InteractPressState : uint8_t { Idle = 0, Pressed = 1, Dragging = 2 };

// An Interact-mode left press: a click toggles the port under it, a drag pans.
struct InteractPress {
  Vec2 start;
  Vec2 last;
  InteractPressState state = InteractPressState::Idle;
};

// The hovered grid cell. `changed` is set whenever the hover moves or clears.
struct GridHover {
  std::optional<Cell> cell;
  float time = 0.0f;
  bool changed = true;
};

// Where a single placement under the pointer would be refused.
struct InvalidPlace {
  bool flag = false;
  Cell cell;
};

// Touch gestures. The touch handler owns these; the mouse-and-keyboard rules only end
// them (Escape, keyboard tool and mode changes, tutorial resets).
struct PendingTap {
  uint64_t touch_id = 0;
  Vec2 point;
};

struct InteractTouch {
  uint64_t touch_id = 0;
  Vec2 start;
  Vec2 last;
  InteractPressState state = InteractPressState::Idle;
};

struct TouchSelectPress {
  uint64_t touch_id = 0;
  Vec2 point;
  Cell cell;
  PressKind kind = PressKind::Undecided;
  bool dragging = false;
};

struct PinchState {
  // Finger distance last used for zooming.
  std::optional<float> distance;
  // Centroid last used for panning.
  Vec2 centroid;
};

struct TouchPoint {
  uint64_t id = 0;
  Vec2 position;
};

// The fingers down, each with its last position, in the order they were first seen. The
// order is what makes the pinch distance deterministic with three or more fingers.
struct TouchTable {
  // A platform that never reports lifts cannot grow the table without bound: fingers
  // beyond this many are not tracked.
  static constexpr size_t kMaxTouches = 32;

  std::vector<TouchPoint> points;

  bool empty() const { return points.empty(); }
  size_t size() const { return points.size(); }
  const Vec2* find(uint64_t id) const;
  // Updates a tracked finger, or appends a new one (unless the table is full).
  void set(uint64_t id, Vec2 position);
  // Removes the finger; nothing when it is not tracked.
  void erase(uint64_t id);
};

// Which toolbox item a finger is being held on.
enum class TouchHoldTarget : uint8_t { ModeButton = 0, Metal = 1, Port = 2 };

struct TouchToolboxHold {
  Instant started{};
  uint64_t touch_id = 0;
  bool fired = false;
  TouchHoldTarget target = TouchHoldTarget::ModeButton;
};

struct InputState {
  // Outputs, drained by the frame.
  std::vector<sim_core::sim::Command> commands;
  std::vector<CameraAction> camera_actions;
  std::vector<BoardIoAction> board_io_actions;
  // Cells whose port a Shift+click in Interact mode adds to or removes from the probe
  // strip, in click order.
  std::vector<Cell> probe_toggles;
  // Block text for the system clipboard (Ctrl+C, Ctrl+X); the shell puts it there.
  std::optional<std::string> clipboard_out;
  // Ctrl+V: the shell reads the system clipboard and floats its text (floating.h).
  bool paste_requested = false;
  // The block shelf's name field or picker, and what they hand the shell: a name to save
  // the selection under, a free name to suggest, the picker to fill, the block picked.
  ShelfPanel shelf;
  std::optional<BlockSaveRequest> block_save;
  bool block_name_wanted = false;
  bool blocks_picker_requested = false;
  std::optional<size_t> picked_block;

  // Editors. The toolbox also carries the settings menu, its hover, the history and
  // selection-button hovers and the Reset Board hold.
  SelectionEditor selection;
  StrokeEditor stroke;
  toolbox::ToolboxState toolbox;

  // Pointer.
  // Last mouse position in window pixels.
  std::optional<Vec2> cursor;
  // Point the current pan drag last reported from; present while a pan drag runs.
  std::optional<Vec2> pan_anchor;
  // Button driving the pan (middle, or left with Space held).
  std::optional<MouseButton> pan_button;
  bool space_held = false;
  // Bits of input::modifiers, as last reported by the window shell.
  uint32_t modifiers = 0;
  // Unspent wheel delta, 120 units per notch.
  float wheel_accumulator = 0.0f;
  InputSource input_source = InputSource::Undetermined;
  // Copy of the display density, refreshed by the shell before each event and frame.
  float density = 1.0f;
  // Where the waveform strip is drawn over the board, when it is; refreshed like
  // `density`. Its clicks are its own.
  std::optional<sim_core::Rect> probe_strip;

  // Gestures.
  std::optional<SelectPress> select_press;
  std::optional<PendingPress> pending_press;
  // Button that owns the active stroke.
  std::optional<MouseButton> stroke_button;
  // A left press with the Port tool in Paint mode is down; the port is placed on release.
  bool port_press = false;
  InteractPress interact_press;
  // Single ticks asked for with "." while the simulation is paused; the next frame runs
  // them.
  uint32_t step_ticks = 0;
  // Run speed steps asked for with "[" (slower, -1) and "]" (faster, +1) since the last
  // frame.
  int32_t speed_steps = 0;
  // Presses of the settings menu's speed entry since the last frame: each takes the next
  // speed, from the fastest back to 1x.
  int32_t speed_cycles = 0;

  // Feedback.
  GridHover hover;
  // The mouse pointer left the window (its last position is kept for a gesture that
  // ends outside): nothing is hovered until it comes back.
  bool pointer_outside = false;
  InvalidPlace invalid_place;

  // Touch.
  TouchTable touches;
  // The finger that began the current gesture.
  std::optional<uint64_t> primary_touch;
  // The pointer of touch input: the latest Started or Moved point, or the finger left
  // after a lift; absent when no finger is down.
  std::optional<Vec2> last_touch_position;
  // A second finger joined the current gesture; cleared when the last finger lifts.
  bool multi_touch = false;
  std::optional<PinchState> pinch;
  // A single finger in Paint or Erase mode that has not yet become a stroke.
  std::optional<PendingTap> pending_tap;
  // A single finger with the Port tool in Paint mode.
  std::optional<uint64_t> port_touch;
  InteractTouch interact_touch;
  std::optional<TouchSelectPress> touch_select_press;
  // A finger held on the mode button, the Metal tool or the Port tool.
  std::optional<TouchToolboxHold> touch_toolbox_hold;
};

// The mouse-and-keyboard handler: keyboard, cursor, wheel and button events, and the
// other window events while the mouse is the input source. `now` is the event's instant
// (tooltips and the Reset Board hold are timed against it).
void handle_kbm_window_event(InputState& input, const input::WindowEvent& event, const InputContext& context,
                             Instant now);

// Recomputes the hovered cell for the pointer; the shell also calls it every frame.
void update_grid_hover(InputState& input, std::optional<Vec2> point, const InputContext& context);
// Grows the hover time while a cell is hovered.
void advance_hover_time(InputState& input, float dt);
// Stops the hover pulse at full strength.
void rest_hover_pulse(InputState& input);

// Appends Stop when running, else SetPaused(false), which starts the simulation.
void queue_run_stop_command(InputState& input, bool running);
// Appends SetPaused(!paused) when running; otherwise nothing.
void queue_pause_toggle_if_running(InputState& input, bool running, bool paused);

// Drops the stroke and every pending press, tap and Interact drag, mouse and touch.
void cancel_all_preview_interaction(InputState& input);
// Leaves the editor with no tool selected, every picker closed and nothing pending or
// hovered in the toolbox: what a lesson starts from.
void clear_tool_selection_for_tutorial(InputState& input);

// Resets the selection editor and forgets both Select-mode presses.
void clear_selection_state(InputState& input);

}  // namespace sim_shell::input
