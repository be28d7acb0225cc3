// The touch handler: routes one touch event through the settings-menu capture, then the
// gesture step of the mode, the touch table, the completion step of the mode and the
// hover, in that order.
#include "sim_shell/input/touch.h"

#include "sim_shell/input/floating.h"

#include <cmath>
#include <utility>

#include "sim_shell/input/port.h"
#include "sim_shell/input/toolbox_bridge.h"

namespace sim_shell::input {

namespace we = input::window_events;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::ToolKind;

namespace {

// Shorter movements than this are no movement at all.
constexpr float kMinDelta = 1.1920929e-7f;

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool over_toolbox(const InputState& input, Vec2 point, const InputContext& context) {
  return toolbox_contains(input, point.x, point.y, context.viewport_width, context.viewport_height);
}

// What the steps need to know about the event and about the state it arrived in.
struct TouchEvent {
  uint64_t id = 0;
  TouchPhase phase = TouchPhase::Started;
  Vec2 point;
  // This finger was `primary_touch` when the event arrived.
  bool was_primary = false;
  // A multi-touch gesture was under way when the event arrived.
  bool multi_before = false;
  // No finger was primary when the event arrived.
  bool no_primary_before = false;
  bool over_toolbox = false;

  bool moved_or_ended() const { return phase == TouchPhase::Moved || phase == TouchPhase::Ended; }
};

// The first finger of a gesture, landing on the board. Valid after the touch table step.
bool fresh_single_touch(const InputState& input, const TouchEvent& e) {
  return e.phase == TouchPhase::Started && e.no_primary_before && !e.multi_before && !e.over_toolbox &&
         input.primary_touch == e.id;
}

void cancel_touch_toolbox_hold(InputState& input) { input.touch_toolbox_hold.reset(); }

void clear_toolbox_hover_targets(InputState& input) {
  toolbox::ToolboxState& state = input.toolbox;
  state.hovered = toolbox::ToolboxHit::none();
  state.tooltip = toolbox::ToolboxHit::none();
  state.hover_since.reset();
  state.mode_picker_hover = toolbox::ModePickerItem::None;
  state.metal_picker_hover = toolbox::MetalPickerItem::None;
  state.port_picker_hover = toolbox::PortPickerItem::None;
  state.history_hover = HistoryButton::None;
  state.selection_hover = SelectionButton::None;
}

// Ends the marquee, move and press of a touch in Select mode; the selection itself, a
// duplicate placement and the revisions stay.
void cancel_touch_selection_gesture(InputState& input) {
  SelectionEditor& selection = input.selection;
  selection.marquee_anchor.reset();
  selection.marquee_current.reset();
  selection.marquee_cells.clear();
  selection.moving = false;
  selection.move_offset = {};
  selection.move_valid = true;
  input.touch_select_press.reset();
}

// ---- Settings menu ------------------------------------------------------------------

// While the settings menu is open every touch goes to it, and only to it.
void settings_menu_touch(InputState& input, const TouchEvent& e, const InputContext& context, Instant now) {
  toolbox::ToolboxState& state = input.toolbox;
  const float width = context.viewport_width;
  const float height = context.viewport_height;
  cancel_touch_toolbox_hold(input);
  switch (e.phase) {
    case TouchPhase::Started:
      update_toolbox_target(input, e.point, width, height, now);
      if (state.settings_open &&
          settings_menu_action_at(input, e.point.x, e.point.y, width, height) == SettingsItem::ResetBoard) {
        state.press_settings_item(SettingsItem::ResetBoard, now);
      }
      break;
    case TouchPhase::Moved: update_toolbox_target(input, e.point, width, height, now); break;
    case TouchPhase::Ended:
      update_toolbox_target(input, e.point, width, height, now);
      // Menu items act on lift.
      try_toolbox_select(input, e.point.x, e.point.y, context, now);
      break;
    case TouchPhase::Cancelled: state.close_settings_menu(); break;
  }
  input.hover = GridHover{};
}

// ---- Gesture step -------------------------------------------------------------------

void interact_gesture(InputState& input, const TouchEvent& e) {
  InteractTouch& touch = input.interact_touch;
  const bool own_drag = touch.touch_id == e.id && touch.state == InteractPressState::Dragging;
  if (e.over_toolbox && !own_drag) {
    touch.state = InteractPressState::Idle;
    return;
  }
  if (e.phase == TouchPhase::Moved && touch.state != InteractPressState::Idle && e.was_primary &&
      touch.touch_id == e.id) {
    if (touch.state == InteractPressState::Dragging) {
      const float dx = e.point.x - touch.last.x;
      const float dy = e.point.y - touch.last.y;
      if (std::hypot(dx, dy) >= kMinDelta) input.camera_actions.emplace_back(camera_actions::Pan{dx, dy});
      touch.last = e.point;
    } else if (distance(e.point, touch.start) >= kTouchDragThreshold) {
      // Crossing the threshold only starts the drag; panning starts from here.
      touch.state = InteractPressState::Dragging;
      touch.last = e.point;
    }
  }
  if (e.phase == TouchPhase::Cancelled && e.was_primary) touch.state = InteractPressState::Idle;
}

bool stroking_tool_selected(const toolbox::ToolboxState& state) {
  if (!state.tool) return false;
  if (state.mode == EditorMode::Paint) return *state.tool != ToolKind::Port;
  return state.mode == EditorMode::Erase;
}

void paint_erase_gesture(InputState& input, const TouchEvent& e, const InputContext& context) {
  if (e.over_toolbox) {
    // A stroke dragged onto the toolbox is dropped.
    clear_touch_paint_preview_state(input);
    return;
  }
  if (stroking_tool_selected(input.toolbox)) {
    if (e.moved_or_ended() && e.was_primary) {
      begin_touch_stroke_if_dragged(input, e.id, e.point, context);
      if (input.stroke.active()) input.stroke.update(e.point, context);
    } else if (e.phase == TouchPhase::Cancelled && e.was_primary) {
      clear_touch_paint_preview_state(input);
    }
    return;
  }
  input.pending_tap.reset();
  const bool port_finger = input.port_touch == e.id;
  if (e.moved_or_ended() && e.was_primary && port_finger) {
    sync_invalid_place_overlay(input, e.point.x, e.point.y, context);
  } else if (e.phase == TouchPhase::Cancelled && port_finger) {
    input.port_touch.reset();
    input.invalid_place.flag = false;
  }
}

void select_gesture(InputState& input, const TouchEvent& e, const InputContext& context) {
  if (e.over_toolbox) {
    cancel_touch_selection_gesture(input);
    return;
  }
  if (e.phase == TouchPhase::Cancelled && e.was_primary) {
    cancel_touch_selection_gesture(input);
    return;
  }
  if (!e.moved_or_ended() || !e.was_primary || !input.touch_select_press ||
      input.touch_select_press->touch_id != e.id) {
    return;
  }
  TouchSelectPress& press = *input.touch_select_press;
  SelectionEditor& selection = input.selection;
  const Cell pointer_cell = screen_to_cell(context, e.point.x, e.point.y);
  if (!press.dragging && distance(e.point, press.point) >= kTouchDragThreshold) {
    // An undecided press or a press on an empty selection becomes a marquee only once it
    // is dragged: a tap decides differently.
    selection.begin_marquee(press.cell, context.board);
    selection.marquee_current = pointer_cell;
    selection.refresh_marquee_cells(context.board);
    press.kind = PressKind::Marquee;
    press.dragging = true;
  }
  switch (press.kind) {
    case PressKind::Move:
    case PressKind::Duplicate:
    case PressKind::Place: update_selection_pending(input, press.kind, press.cell, pointer_cell, context.board); break;
    case PressKind::Marquee:
      if (press.dragging) {
        selection.marquee_current = pointer_cell;
        selection.refresh_marquee_cells(context.board);
      }
      break;
    case PressKind::Undecided: break;
  }
}

// ---- Touch table step ---------------------------------------------------------------

void pinch_move(InputState& input) {
  const Vec2 centroid = touch::pinch_centroid(input.touches);
  const std::optional<float> spread = touch::pinch_distance(input.touches);
  if (!input.pinch) {
    input.pinch = PinchState{spread, centroid};
    return;
  }
  PinchState& pinch = *input.pinch;
  // The centroid moves in steps of at least 10 pixels, each panning by everything
  // accumulated since the last step, so finger jitter does not shake the view.
  const float dx = centroid.x - pinch.centroid.x;
  const float dy = centroid.y - pinch.centroid.y;
  if (std::hypot(dx, dy) >= kTouchDragThreshold) {
    input.camera_actions.emplace_back(camera_actions::Pan{dx, dy});
    pinch.centroid = centroid;
  }
  if (spread && pinch.distance) {
    const float ratio = *pinch.distance > kMinDelta ? *spread / *pinch.distance : 1.0f;
    if (std::fabs(ratio - 1.0f) > kMinDelta) {
      input.camera_actions.emplace_back(camera_actions::ZoomFactor{ratio, centroid});
    }
  }
  // Each zoom is relative to the previous move.
  pinch.distance = spread;
}

void touch_table_step(InputState& input, const TouchEvent& e) {
  switch (e.phase) {
    case TouchPhase::Started:
      input.touches.set(e.id, e.point);
      input.last_touch_position = e.point;
      if (input.touches.size() == 1) {
        input.primary_touch = e.id;
        input.pinch.reset();
      } else if (input.touches.size() == 2) {
        input.multi_touch = true;
        input.pinch = PinchState{touch::pinch_distance(input.touches), touch::pinch_centroid(input.touches)};
      }
      return;
    case TouchPhase::Moved:
      input.touches.set(e.id, e.point);
      input.last_touch_position = e.point;
      if (input.touches.size() >= 2) pinch_move(input);
      return;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      input.touches.erase(e.id);
      if (input.touches.empty()) {
        input.last_touch_position.reset();
        input.primary_touch.reset();
        input.pinch.reset();
        input.multi_touch = false;
      } else if (input.touches.size() == 1) {
        const TouchPoint& left = input.touches.points.front();
        input.pinch.reset();
        input.primary_touch = left.id;
        input.last_touch_position = left.position;
      }
      return;
  }
}

// ---- Completion step ----------------------------------------------------------------

// What a mode does at each turn of the one completion rule below.
struct CompletionSteps {
  // The first finger lands on the board.
  void (*begin)(InputState&, const TouchEvent&, const InputContext&);
  // What the first finger was doing is dropped: a second finger, a cancel, or the end of
  // a multi-touch gesture.
  void (*abandon)(InputState&);
  // Whether the toolbox may take the event; absent: always.
  bool (*toolbox_may_take)(const InputState&, const TouchEvent&);
  // After the toolbox took it.
  void (*after_toolbox)(InputState&);
  // The primary finger lifts after a single-finger gesture.
  void (*finish)(InputState&, const TouchEvent&, const InputContext&);
};

void complete_touch(InputState& input, const TouchEvent& e, const InputContext& context, Instant now,
                    const CompletionSteps& steps) {
  if (fresh_single_touch(input, e)) {
    steps.begin(input, e, context);
    return;
  }
  if (e.phase == TouchPhase::Started && input.multi_touch) {
    steps.abandon(input);
    return;
  }
  const bool toolbox_may_take = steps.toolbox_may_take == nullptr || steps.toolbox_may_take(input, e);
  if (toolbox_may_take && handle_touch_toolbox_event(input, e.id, e.phase, e.point, context, now)) {
    if (steps.after_toolbox != nullptr) steps.after_toolbox(input);
    return;
  }
  cancel_touch_toolbox_hold(input);
  clear_toolbox_hover_targets(input);
  if (!e.was_primary) {
    if (input.multi_touch) steps.abandon(input);
    return;
  }
  if (e.phase == TouchPhase::Cancelled) {
    steps.abandon(input);
    return;
  }
  if (e.phase != TouchPhase::Ended) return;
  // The end of a pinch finishes nothing.
  if (e.multi_before) {
    steps.abandon(input);
    return;
  }
  steps.finish(input, e, context);
}

void idle_interact(InputState& input) { input.interact_touch.state = InteractPressState::Idle; }

constexpr CompletionSteps kInteractSteps{
    .begin =
        [](InputState& input, const TouchEvent& e, const InputContext&) {
          input.interact_touch = InteractTouch{e.id, e.point, e.point, InteractPressState::Pressed};
        },
    .abandon = idle_interact,
    // A pan that runs over the toolbox stays a pan.
    .toolbox_may_take =
        [](const InputState& input, const TouchEvent& e) {
          return input.interact_touch.touch_id != e.id || input.interact_touch.state != InteractPressState::Dragging;
        },
    .after_toolbox = idle_interact,
    .finish =
        [](InputState& input, const TouchEvent& e, const InputContext& context) {
          InteractTouch& touch = input.interact_touch;
          const InteractPressState was = touch.state;
          touch.state = InteractPressState::Idle;
          // The end of a pan clicks nothing.
          if (was == InteractPressState::Dragging && touch.touch_id == e.id) return;
          handle_board_release(input, e.point.x, e.point.y, context);
        },
};

void abandon_paint(InputState& input) {
  clear_touch_paint_preview_state(input);
  cancel_touch_toolbox_hold(input);
}

constexpr CompletionSteps kPaintEraseSteps{
    .begin =
        [](InputState& input, const TouchEvent& e, const InputContext& context) {
          const toolbox::ToolboxState& state = input.toolbox;
          if (!state.tool) return;
          if (state.mode == EditorMode::Paint && *state.tool == ToolKind::Port) {
            input.port_touch = e.id;
            sync_invalid_place_overlay(input, e.point.x, e.point.y, context);
            return;
          }
          input.pending_tap = PendingTap{e.id, e.point};
          const ActiveTool tool = toolbox::selected_tool(state).tool;
          if (tool == ActiveTool::PaintMetalBridge || tool == ActiveTool::PlaceVia) {
            sync_invalid_place_overlay(input, e.point.x, e.point.y, context);
          }
        },
    // A second finger abandons the stroke or tap of the first.
    .abandon = abandon_paint,
    .toolbox_may_take = nullptr,
    .after_toolbox =
        [](InputState& input) {
          input.port_touch.reset();
          input.invalid_place.flag = false;
        },
    .finish =
        [](InputState& input, const TouchEvent& e, const InputContext& context) {
          // A port goes where the finger lifts.
          if (handle_board_release(input, e.point.x, e.point.y, context)) {
            abandon_paint(input);
            return;
          }
          if (finish_pending_touch_tap(input, e.id, context)) return;
          finish_stroke(input, context.board);
          clear_touch_paint_preview_state(input);
        },
};

constexpr CompletionSteps kSelectSteps{
    .begin =
        [](InputState& input, const TouchEvent& e, const InputContext& context) {
          SelectionEditor& selection = input.selection;
          selection.sync_revision(context.board);
          const Cell cell = screen_to_cell(context, e.point.x, e.point.y);
          PressKind kind = PressKind::Undecided;
          bool dragging = false;
          if (selection.floating) {
            // Floating cells go where the finger is and are placed where it lifts.
            kind = PressKind::Place;
            dragging = true;
            follow_pointer_floating(input, cell, context.board);
          } else if (selection.duplicating) {
            kind = PressKind::Duplicate;
            dragging = true;
          } else if (selection.is_selected(cell)) {
            selection.begin_move(context.board);
            kind = PressKind::Move;
            dragging = true;
          } else if (selection.selected.empty()) {
            // Unlike a mouse press, no marquee begins yet: a tap selects the tapped cell.
            kind = PressKind::Marquee;
          }
          input.touch_select_press = TouchSelectPress{e.id, e.point, cell, kind, dragging};
        },
    .abandon = cancel_touch_selection_gesture,
    .toolbox_may_take = nullptr,
    .after_toolbox = nullptr,
    .finish =
        [](InputState& input, const TouchEvent& e, const InputContext& context) {
          SelectionEditor& selection = input.selection;
          const std::optional<TouchSelectPress> press = std::exchange(input.touch_select_press, std::nullopt);
          if (!press || press->touch_id != e.id) return;
          // A move or duplicate was already brought to the lift point by the gesture step.
          switch (press->kind) {
            case PressKind::Move: finish_selection_commit(input, false, context.board); break;
            case PressKind::Duplicate: finish_selection_commit(input, true, context.board); break;
            case PressKind::Marquee:
              if (!press->dragging) selection.begin_marquee(press->cell, context.board);
              selection.finish_marquee(context.board);
              break;
            case PressKind::Undecided:
              // A tap beside the selection deselects everything.
              selection.reset();
              break;
            case PressKind::Place: place_floating(input, context.board); break;
          }
        },
};

const CompletionSteps& completion_steps(EditorMode mode) {
  switch (mode) {
    case EditorMode::Interact: return kInteractSteps;
    case EditorMode::Paint:
    case EditorMode::Erase: return kPaintEraseSteps;
    case EditorMode::Select: return kSelectSteps;
  }
  return kInteractSteps;
}

// The event's point as f32; a platform that reports a non-finite position for a known
// finger is taken to mean where that finger was.
std::optional<Vec2> event_point(const InputState& input, const we::Touch& touch) {
  const Vec2 point{static_cast<float>(touch.x), static_cast<float>(touch.y)};
  if (std::isfinite(point.x) && std::isfinite(point.y)) return point;
  if (const Vec2* known = input.touches.find(touch.id)) return *known;
  return std::nullopt;
}

}  // namespace

void handle_touch_window_event(InputState& input, const WindowEvent& event, const InputContext& context, Instant now) {
  const auto* touch = std::get_if<we::Touch>(&event);
  if (touch == nullptr) return;
  const std::optional<Vec2> point = event_point(input, *touch);
  if (!point) return;
  input.input_source = InputSource::Touch;

  const TouchEvent e{
      .id = touch->id,
      .phase = touch->phase,
      .point = *point,
      .was_primary = input.primary_touch == touch->id,
      .multi_before = input.multi_touch,
      .no_primary_before = !input.primary_touch.has_value(),
      .over_toolbox = over_toolbox(input, *point, context),
  };
  const bool lifted = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled;
  if (input.toolbox.settings_open) {
    settings_menu_touch(input, e, context, now);
    // The menu takes the gesture, but a finger that was down when it opened still lifts.
    if (lifted) touch_table_step(input, e);
    return;
  }
  // The block shelf's panel takes the gesture as the menu does and acts on the lift of a
  // lone finger.
  if (input.shelf.open()) {
    if (e.phase == TouchPhase::Ended && input.touches.size() <= (input.touches.find(e.id) != nullptr ? 1u : 0u)) {
      handle_shelf_panel_click(input, e.point, context.viewport_width, context.viewport_height);
    }
    if (lifted) touch_table_step(input, e);
    return;
  }
  // A finger whose touch-down the editor never saw (the lesson panel or the menu took it)
  // is not the editor's: recording it on a move would leave it down for ever.
  if (e.phase != TouchPhase::Started && input.touches.find(e.id) == nullptr) return;

  const EditorMode mode = input.toolbox.mode;
  switch (mode) {
    case EditorMode::Interact: interact_gesture(input, e); break;
    case EditorMode::Paint:
    case EditorMode::Erase: paint_erase_gesture(input, e, context); break;
    case EditorMode::Select: select_gesture(input, e, context); break;
  }
  touch_table_step(input, e);
  complete_touch(input, e, context, now, completion_steps(mode));
  if (e.phase == TouchPhase::Started || e.phase == TouchPhase::Moved) {
    update_grid_hover(input, input.last_touch_position, context);
  }
}

bool handle_touch_toolbox_event(InputState& input, uint64_t touch_id, TouchPhase phase, Vec2 point,
                                const InputContext& context, Instant now) {
  if (!over_toolbox(input, point, context)) return false;
  const float width = context.viewport_width;
  const float height = context.viewport_height;
  toolbox::ToolboxState& state = input.toolbox;
  switch (phase) {
    case TouchPhase::Started:
    case TouchPhase::Moved:
      update_toolbox_target(input, point, width, height, now);
      if (input.multi_touch || input.primary_touch != touch_id) {
        cancel_touch_toolbox_hold(input);
      } else if (phase == TouchPhase::Started) {
        const std::optional<TouchHoldTarget> target = touch_hold_target_at(context, point);
        if (target) {
          input.touch_toolbox_hold = TouchToolboxHold{now, touch_id, false, *target};
        } else {
          cancel_touch_toolbox_hold(input);
        }
      }
      poll_touch_toolbox_picker_hold(input, context, now);
      return true;
    case TouchPhase::Ended: {
      update_toolbox_target(input, point, width, height, now);
      poll_touch_toolbox_picker_hold(input, context, now);
      const std::optional<TouchToolboxHold> hold = std::exchange(input.touch_toolbox_hold, std::nullopt);
      // A hold that opened a picker has done what the finger came for.
      const bool hold_opened_picker = hold && hold->touch_id == touch_id && hold->fired;
      if (!hold_opened_picker) try_toolbox_select(input, point.x, point.y, context, now);
      state.hovered = toolbox::ToolboxHit::none();
      state.tooltip = toolbox::ToolboxHit::none();
      state.hover_since.reset();
      state.mode_picker_hover = toolbox::ModePickerItem::None;
      state.metal_picker_hover = toolbox::MetalPickerItem::None;
      state.port_picker_hover = toolbox::PortPickerItem::None;
      return true;
    }
    case TouchPhase::Cancelled:
      cancel_touch_toolbox_hold(input);
      clear_toolbox_hover_targets(input);
      return true;
  }
  return true;
}

void begin_touch_stroke_if_dragged(InputState& input, uint64_t touch_id, Vec2 point, const InputContext& context) {
  if (!input.pending_tap || input.pending_tap->touch_id != touch_id) return;
  const PendingTap tap = *input.pending_tap;
  const toolbox::ActiveToolChoice choice = toolbox::selected_tool(input.toolbox);
  const bool far = distance(point, tap.point) >= kTouchDragThreshold;
  switch (choice.tool) {
    case ActiveTool::None: return;
    // Single-cell tools place at the touch-down cell on lift; the marker follows the finger.
    case ActiveTool::PlaceVia: sync_invalid_place_overlay(input, point.x, point.y, context); return;
    case ActiveTool::PaintMetalBridge:
      if (!far) sync_invalid_place_overlay(input, point.x, point.y, context);
      return;
    default:
      if (!far) return;
      begin_stroke(input, choice.tool, choice.parameter, tap.point, context);
      input.pending_tap.reset();
      return;
  }
}

bool finish_pending_touch_tap(InputState& input, uint64_t touch_id, const InputContext& context) {
  if (!input.pending_tap || input.pending_tap->touch_id != touch_id) return false;
  const toolbox::ActiveToolChoice choice = toolbox::selected_tool(input.toolbox);
  if (choice.tool == ActiveTool::None) return false;
  begin_stroke(input, choice.tool, choice.parameter, input.pending_tap->point, context);
  input.pending_tap.reset();
  finish_stroke(input, context.board);
  return true;
}

void clear_touch_paint_preview_state(InputState& input) {
  input.stroke.stroke.reset();
  input.stroke.valid = true;
  input.invalid_place.flag = false;
  input.pending_tap.reset();
  input.port_touch.reset();
  input.interact_touch.state = InteractPressState::Idle;
  input.interact_press.state = InteractPressState::Idle;
}

namespace touch {

Vec2 pinch_centroid(const TouchTable& touches) {
  if (touches.empty()) return {};
  float sum_x = 0.0f;
  float sum_y = 0.0f;
  for (const TouchPoint& point : touches.points) {
    sum_x += point.position.x;
    sum_y += point.position.y;
  }
  const auto count = static_cast<float>(touches.size());
  return {sum_x / count, sum_y / count};
}

std::optional<float> pinch_distance(const TouchTable& touches) {
  if (touches.size() < 2) return std::nullopt;
  return distance(touches.points[0].position, touches.points[1].position);
}

}  // namespace touch

}  // namespace sim_shell::input
