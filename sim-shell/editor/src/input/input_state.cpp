/*
 * Provides the steps that the input handlers share: turning screen points into cells, tracking
 * touches, keeping the grid hover and its time, and dropping gestures in flight. Everything meets
 * in InputState. Simulation commands are only appended to its queue here, and the reset functions
 * clear its fields in groups, so a caller picks the group that matches what is being abandoned.
 */
#include "sim_shell/input/input_state.h"

#include <cmath>
#include <limits>

#include "sim_core/camera/perspective.h"
#include "sim_shell/input/port.h"
#include "sim_shell/input/toolbox_bridge.h"

namespace sim_shell::input {

namespace commands = sim_core::sim::commands;

namespace {

int32_t saturating_i32(float value) {
  if (std::isnan(value)) return 0;
  // 2^31 is exactly representable; everything from there up saturates.
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  // The lower limit itself converts exactly, so the comparison is strict. Saturating matters
  // because casting an out-of-range float is undefined.
  if (value < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

Vec2 screen_to_world(const InputContext& context, float x, float y) {
  return sim_core::camera::perspective::unproject_screen_to_world(context.camera, context.viewport_width,
                                                                  context.viewport_height, x, y);
}

// Cells are two world units wide and centred on even coordinates, so cell 0 covers -1 up to but
// not including 1. World x 2.9 gives 1.95 and cell 1; -1.5 gives -0.25 and cell -1, where plain
// truncation would give 0.
Cell world_to_cell(Vec2 world) {
  return {saturating_i32(std::floor((world.x + 1.0f) * 0.5f)), saturating_i32(std::floor((world.y + 1.0f) * 0.5f))};
}

Cell screen_to_cell(const InputContext& context, float x, float y) {
  return world_to_cell(screen_to_world(context, x, y));
}

// The pointer refers into the table, so use it before the next set or erase. An unknown id gives
// null.
const Vec2* TouchTable::find(uint64_t id) const {
  for (const TouchPoint& point : points) {
    if (point.id == id) return &point.position;
  }
  return nullptr;
}

void TouchTable::set(uint64_t id, Vec2 position) {
  for (TouchPoint& point : points) {
    if (point.id == id) {
      point.position = position;
      return;
    }
  }
  // A new touch beyond kMaxTouches is dropped silently, while ids already in the table keep
  // updating.
  if (points.size() < kMaxTouches) points.push_back(TouchPoint{id, position});
}

void TouchTable::erase(uint64_t id) {
  std::erase_if(points, [id](const TouchPoint& point) { return point.id == id; });
}

bool batch_accepted(const sim_core::board::Board* board, const std::vector<sim_core::board::BoardEdit>& batch) {
  return board == nullptr || board->validate_edits(batch).has_value();
}

void update_grid_hover(InputState& input, std::optional<Vec2> point, const InputContext& context) {
  // The missing-point test stands before the toolbox test, which dereferences the point; past this
  // check the point is known to exist.
  const SelectionEditor& selection = input.selection;
  const bool cleared = context.input_blocked || input.stroke.active() || !selection.selected.empty() ||
                       selection.moving || selection.duplicating || selection.marquee_active() ||
                       (input.input_source == InputSource::Touch && !input.touches.empty()) || !point ||
                       toolbox_contains(input, point->x, point->y, context.viewport_width, context.viewport_height);
  if (cleared) {
    input.hover = GridHover{};
    return;
  }
  // A port keeps the hover on its own cell in Interact mode, where clicking it acts.
  const std::optional<Cell> port_cell = retappable_port_cell_at_screen(input.toolbox.mode, point->x, point->y, context);
  const Cell cell = port_cell ? *port_cell : screen_to_cell(context, point->x, point->y);
  // Staying on a cell keeps its hover time running; entering another cell starts again from zero.
  if (input.hover.cell == cell) return;
  input.hover = GridHover{cell, 0.0f, true};
}

void advance_hover_time(InputState& input, float dt) {
  if (input.hover.cell && dt > 0.0f) input.hover.time += kHoverTimeRate * dt;
}

void rest_hover_pulse(InputState& input) { input.hover.time = kHoverRestTime; }

void queue_run_stop_command(InputState& input, bool running) {
  if (running) {
    input.commands.emplace_back(commands::Stop{});
  } else {
    // Starting is sent as an unpause; no separate run command is queued here.
    input.commands.emplace_back(commands::SetPaused{false});
  }
}

void queue_pause_toggle_if_running(InputState& input, bool running, bool paused) {
  if (running) input.commands.emplace_back(commands::SetPaused{!paused});
}

// Also drops a stroke in progress, but leaves the selection and button panning alone;
// clear_selection_state handles the selection.
void cancel_all_preview_interaction(InputState& input) {
  input.stroke.stroke.reset();
  input.stroke.valid = true;
  input.invalid_place = InvalidPlace{};
  input.pending_press.reset();
  input.stroke_button.reset();
  input.port_press = false;
  input.pending_tap.reset();
  input.port_touch.reset();
  input.interact_press.state = InteractPressState::Idle;
  input.interact_touch.state = InteractPressState::Idle;
  input.touch_toolbox_hold.reset();
}

void clear_tool_selection_for_tutorial(InputState& input) {
  toolbox::ToolboxState& state = input.toolbox;
  state.tool.reset();
  // The next Metal a lesson asks for is plain metal again.
  state.metal_bridge = false;
  state.close_pickers();
  cancel_all_preview_interaction(input);
  state.clear_bar_hover();
  state.history_hover = HistoryButton::None;
  state.selection_hover = SelectionButton::None;
}

void clear_selection_state(InputState& input) {
  // The two press records live outside the selection and would outlast its reset.
  input.selection.reset();
  input.select_press.reset();
  input.touch_select_press.reset();
}

}  // namespace sim_shell::input
