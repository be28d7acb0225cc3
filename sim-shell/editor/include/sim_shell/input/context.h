#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/camera/camera.h"
#include "sim_core/cell.h"
#include "sim_shell/input/ui_cursor_type.h"

// What the shell hands to input with every call, and what input hands back besides
// commands: camera actions, board I/O requests and the cursor shape.
namespace sim_shell::input {

using sim_core::camera::Vec2;
using sim_core::cell::Cell;

// The modality of the last routed event.
enum class InputSource : uint8_t { Mouse = 0, Touch = 1, Undetermined = 2 };

namespace camera_actions {
// Pinch: multiply the unquantised zoom by `ratio` around `focus` (screen pixels).
struct ZoomFactor {
  float ratio = 1.0f;
  Vec2 focus;
  friend bool operator==(const ZoomFactor&, const ZoomFactor&) = default;
};
// Wheel: `steps` is notches x 5; the zoom moves by steps / 5 levels around `focus`, or
// around the viewport centre without one.
struct ZoomSteps {
  int32_t steps = 0;
  std::optional<Vec2> focus;
  friend bool operator==(const ZoomSteps&, const ZoomSteps&) = default;
};
// Drag: pointer movement in screen pixels; the camera moves against it.
struct Pan {
  float dx = 0.0f;
  float dy = 0.0f;
  friend bool operator==(const Pan&, const Pan&) = default;
};
// Home or the settings menu: zoom and move so that the whole board fits the window.
struct FitBoard {
  friend bool operator==(const FitBoard&, const FitBoard&) = default;
};
}  // namespace camera_actions

using CameraAction =
    std::variant<camera_actions::ZoomFactor, camera_actions::ZoomSteps, camera_actions::Pan, camera_actions::FitBoard>;

enum class BoardIoAction : uint8_t { Import = 0, Export = 1, Reset = 2 };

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

// The world point drawn at a window point (tilted view included).
Vec2 screen_to_world(const InputContext& context, float x, float y);

// The cell a world point lies in: cell (x, y) spans two world units centred on (2x, 2y).
// Coordinates saturate at the i32 range; NaN gives 0.
Cell world_to_cell(Vec2 world);

// The cell under a window point.
Cell screen_to_cell(const InputContext& context, float x, float y);

// Whether `board` accepts the batch; always true without a board.
bool batch_accepted(const sim_core::board::Board* board, const std::vector<sim_core::board::BoardEdit>& batch);

}  // namespace sim_shell::input
