#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/camera/camera.h"
#include "sim_core/sim/sim_state.h"
#include "sim_shell/runtime/events.h"

// What input hands to the shell, and the state the shell reads back each frame. Input
// never edits the board: it appends commands, camera actions and board I/O requests
// that the frame drains.
namespace sim_shell::input {

using sim_core::camera::Vec2;

// The modality of the last routed event.
enum class InputSource : uint8_t { Mouse = 0, Touch = 1, Undetermined = 2 };

namespace camera_actions {
// Pinch: multiply the unquantised zoom by `ratio` around `focus` (screen pixels).
struct ZoomFactor {
  float ratio = 1.0f;
  Vec2 focus;
};
// Wheel: `steps` is notches x 5; the zoom moves by steps / 5 levels around `focus`, or
// around the viewport centre without one.
struct ZoomSteps {
  int32_t steps = 0;
  std::optional<Vec2> focus;
};
// Drag: pointer movement in screen pixels; the camera moves against it.
struct Pan {
  float dx = 0.0f;
  float dy = 0.0f;
};
}  // namespace camera_actions

using CameraAction = std::variant<camera_actions::ZoomFactor, camera_actions::ZoomSteps, camera_actions::Pan>;

enum class BoardIoAction : uint8_t { Import = 0, Export = 1, Reset = 2 };

// Pointer shape requested for the window; the platform maps each to its cursor of the
// same role.
enum class UiCursor : uint8_t {
  Default = 0,
  Crosshair = 1,
  Pointer = 2,
  Move = 3,
  Grab = 4,
  Grabbing = 5,
  NotAllowed = 6,
};

// Built by the shell for every input call; borrowed, never stored.
struct InputContext {
  // Physical pixels, each at least 1; 800 x 600 before a surface exists.
  float viewport_width = 800.0f;
  float viewport_height = 600.0f;
  // Absent before the simulation state exists (validation is then skipped).
  const sim_core::board::Board* board = nullptr;
  const sim_core::camera::Camera& camera;
  float density = 1.0f;
  // A full-window modal (portrait) is showing: no pointer input reaches the board.
  bool input_blocked = false;
  bool sim_running = false;
  bool sim_paused = true;
  bool can_undo = false;
  bool can_redo = false;
};

struct InputState {
  // Outputs, drained by the frame.
  std::vector<sim_core::sim::Command> commands;
  std::vector<CameraAction> camera_actions;
  std::vector<BoardIoAction> board_io_actions;

  // Last mouse position in window pixels.
  std::optional<Vec2> cursor;
  // Point the current pan drag last reported from; present while a pan drag runs.
  std::optional<Vec2> pan_anchor;
  bool space_held = false;
  InputSource input_source = InputSource::Undetermined;
  // Copy of the display density, refreshed by the shell before each event and frame.
  float density = 1.0f;
  // Ids of the fingers currently down.
  std::vector<uint64_t> touches;
};

// The mouse-and-keyboard handler: takes keyboard, cursor, wheel and button events (and
// the other window events while the mouse is the input source). Records the modality and
// the pointer position.
void handle_kbm_window_event(InputState& input, const runtime::WindowEvent& event, const InputContext& context,
                             runtime::Instant now);

}  // namespace sim_shell::input
