// The mouse-and-keyboard handler: routes one window event through the settings-menu
// capture, the pointer rules of the current mode, the release tail, button panning,
// wheel zoom and the keyboard.
#include <cmath>
#include <limits>

#include "input/keyboard.h"
#include "input/select_pointer.h"
#include "sim_render/toolbox/hit_test.h"
#include "sim_shell/input/input_state.h"
#include "sim_shell/input/port.h"
#include "sim_shell/input/toolbox_bridge.h"

namespace sim_shell::input {

namespace we = input::window_events;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::ToolKind;

namespace {

// Shorter pointer moves than this are no movement at all.
constexpr float kMinPanDelta = 1.1920929e-7f;

// The id matters only for two buttons of kind Other; for the remaining kinds the kind alone
// decides.
bool same_button(MouseButton a, MouseButton b) {
  return a.kind == b.kind && (a.kind != MouseButtonKind::Other || a.other_id == b.other_id);
}

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool over_toolbox(const InputState& input, Vec2 point, const InputContext& context) {
  return toolbox_contains(input, point.x, point.y, context.viewport_width, context.viewport_height);
}

// Casting NaN or an out-of-range float to an integer is undefined, so NaN becomes 0 and large
// values stop at the int32 limits.
int32_t saturating_notches(float notches) {
  if (std::isnan(notches)) return 0;
  if (notches >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (notches < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(notches);
}

int32_t saturating_steps(int32_t notches) {
  // The product is formed in 64 bits, where it cannot wrap before it is compared with the 32-bit
  // limits.
  const int64_t steps = static_cast<int64_t>(notches) * kZoomStepsPerNotch;
  if (steps > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (steps < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(steps);
}

// Keyboard and modifier events are left out, so they still reach their handlers while the settings
// menu is open.
bool is_pointer_event(const input::WindowEvent& event) {
  return std::holds_alternative<we::CursorMoved>(event) || std::holds_alternative<we::MouseInput>(event) ||
         std::holds_alternative<we::MouseWheel>(event) || std::holds_alternative<we::CursorEntered>(event) ||
         std::holds_alternative<we::CursorLeft>(event);
}

// While the settings menu is open it takes every pointer event. Returns true when the
// event was taken.
bool settings_menu_capture(InputState& input, const input::WindowEvent& event, const InputContext& context,
                           Instant now) {
  toolbox::ToolboxState& state = input.toolbox;
  if (!state.settings_open || !is_pointer_event(event)) return false;
  const float width = context.viewport_width;
  const float height = context.viewport_height;
  if (const auto* moved = std::get_if<we::CursorMoved>(&event)) {
    // The cursor is kept current although the event goes no further, since the press and release
    // below carry no position of their own.
    input.cursor = Vec2{static_cast<float>(moved->x), static_cast<float>(moved->y)};
    update_toolbox_target(input, input.cursor, width, height, now);
    input.hover = GridHover{};
    return true;
  }
  // Before the first cursor position nothing can be hit.
  if (!input.cursor) return true;
  const auto* button = std::get_if<we::MouseInput>(&event);
  // Wheel turns, other buttons and pointer entry are swallowed: they return true without doing
  // anything.
  if (button == nullptr || button->button.kind != MouseButtonKind::Left) return true;
  const Vec2 cursor = *input.cursor;
  if (button->pressed) {
    state.press_settings_item(settings_menu_action_at(input, cursor.x, cursor.y, width, height), now);
    // The target is refreshed after the press because the press may have changed what lies under a
    // cursor that has not moved.
    update_toolbox_target(input, cursor, width, height, now);
  } else {
    try_toolbox_select(input, cursor.x, cursor.y, context, now);
  }
  return true;
}

void handle_wheel(InputState& input, const we::MouseWheel& wheel) {
  // Line scrolling is converted to the units of the other kind, so both feed one accumulator.
  const float delta = wheel.unit == input::ScrollUnit::Lines ? wheel.delta_y * kWheelUnitsPerNotch : wheel.delta_y;
  // Written as a negated comparison so that NaN returns here too; once added, it would stay in the
  // accumulator for good.
  if (!(std::fabs(delta) >= kMinPanDelta)) return;
  input.wheel_accumulator += delta;
  // Truncation works the same in both directions: 2.5 notches give 2 and leave 0.5, while -0.5
  // gives 0 and waits for more scrolling.
  const int32_t notches = saturating_notches(std::trunc(input.wheel_accumulator / kWheelUnitsPerNotch));
  if (notches == 0) return;
  // Only the whole notches are taken out, in a single rounding, and the rest carries over to the
  // next event. Clearing it would lose slow scrolling.
  input.wheel_accumulator = std::fma(-static_cast<float>(notches), kWheelUnitsPerNotch, input.wheel_accumulator);
  input.camera_actions.emplace_back(camera_actions::ZoomSteps{saturating_steps(notches), input.cursor});
}

// The cursor must be set, which handle_kbm_window_event checks before it calls the pointer rules.
// A press starts a stroke at once, or is noted in port_press or pending_press to be dealt with on
// release.
void paint_erase_press(InputState& input, MouseButton button, const InputContext& context) {
  const Vec2 cursor = *input.cursor;
  const bool left = button.kind == MouseButtonKind::Left;
  if (!left && button.kind != MouseButtonKind::Right) return;
  // A press with Space held belongs to panning and one over the toolbox acts on release. While a
  // stroke runs, a second button must not start another over it.
  if (input.space_held || over_toolbox(input, cursor, context) || input.stroke.active()) return;
  const toolbox::ToolboxState& state = input.toolbox;

  // The right button asks for the erase tool in Paint mode as well as in Erase mode, and does
  // nothing when there is none.
  if (!left) {
    const toolbox::ActiveToolChoice erase = toolbox::selected_erase_tool(state);
    if (erase.tool == ActiveTool::None) return;
    begin_stroke(input, erase.tool, erase.parameter, cursor, context);
    input.stroke_button = button;
    return;
  }
  if (!state.tool) return;
  if (state.mode == EditorMode::Paint && state.tool == ToolKind::Port) {
    // No stroke starts for a port. The flag lets moves refresh the overlay, and the release
    // reaches the board through release_tail.
    input.port_press = true;
    sync_invalid_place_overlay(input, cursor.x, cursor.y, context);
    return;
  }
  const toolbox::ActiveToolChoice choice = toolbox::selected_tool(state);
  if (choice.tool == ActiveTool::PaintMetalBridge || choice.tool == ActiveTool::PlaceVia) {
    // Single-cell tools act on release, at the press cell.
    input.pending_press = PendingPress{button, cursor};
    sync_invalid_place_overlay(input, cursor.x, cursor.y, context);
    return;
  }
  if (choice.tool == ActiveTool::None) return;
  begin_stroke(input, choice.tool, choice.parameter, cursor, context);
  // Ties the stroke to its button: moves extend it only while this is set, and releasing a
  // different button does not end it.
  input.stroke_button = button;
}

void paint_erase_move(InputState& input, const InputContext& context) {
  const Vec2 cursor = *input.cursor;
  if (input.pending_press) {
    const PendingPress pending = *input.pending_press;
    // The tool is looked up again on each move, since a choice made while the button is down can
    // replace the one that deferred the press.
    const toolbox::ActiveToolChoice choice = toolbox::selected_tool(input.toolbox);
    const bool far = distance(cursor, pending.point) >= kDragThreshold;
    if (choice.tool == ActiveTool::PlaceVia) {
      sync_invalid_place_overlay(input, cursor.x, cursor.y, context);
    } else if (choice.tool == ActiveTool::PaintMetalBridge) {
      // For a bridge the overlay stops following once the cursor is a drag away from the press;
      // for a via it follows at any distance.
      if (!far) sync_invalid_place_overlay(input, cursor.x, cursor.y, context);
    } else if (far && choice.tool != ActiveTool::None) {
      // The tool changed under a deferred press: it strokes like any other tool.
      begin_stroke(input, choice.tool, choice.parameter, pending.point, context);
      input.stroke_button = pending.button;
      input.pending_press.reset();
    }
    // A stroke begun just above starts at the press point, so it is extended to the cursor within
    // the same event and does not wait for another move.
    if (input.stroke.active()) input.stroke.update(cursor, context);
    return;
  }
  if (input.port_press) {
    sync_invalid_place_overlay(input, cursor.x, cursor.y, context);
    return;
  }
  if (input.stroke.active() && input.stroke_button) input.stroke.update(cursor, context);
}

// Settles a deferred press first and then a running stroke, each only for the button that began
// it.
void paint_erase_release(InputState& input, MouseButton button, const InputContext& context) {
  const Vec2 cursor = *input.cursor;
  if (input.pending_press && same_button(input.pending_press->button, button)) {
    const PendingPress pending = *input.pending_press;
    input.pending_press.reset();
    // The tool is read at release, so one chosen during the press is the one that acts.
    const toolbox::ActiveToolChoice choice = toolbox::selected_tool(input.toolbox);
    if (choice.tool != ActiveTool::None) {
      begin_stroke(input, choice.tool, choice.parameter, pending.point, context);
      // Begun and finished with no update between, so the stroke holds just the press point,
      // however far the cursor has moved.
      finish_stroke(input, context.board);
    }
  }
  if (input.stroke_button && same_button(*input.stroke_button, button)) {
    // The release point is added before finishing, so the stroke reaches the place where the
    // button came up.
    input.stroke.update(cursor, context);
    finish_stroke(input, context.board);
    input.stroke_button.reset();
  }
}

void interact_pointer(InputState& input, const we::CursorMoved* moved, const we::MouseInput* button,
                      const InputContext& context) {
  const Vec2 cursor = *input.cursor;
  InteractPress& press = input.interact_press;
  // Toolbox clicks and panning take over unless an Interact drag is already running.
  if (press.state != InteractPressState::Dragging &&
      (over_toolbox(input, cursor, context) || input.space_held || input.pan_anchor)) {
    // Forgetting the press here keeps its later release from counting as a click on the board.
    press.state = InteractPressState::Idle;
    return;
  }
  if (button != nullptr && button->button.kind == MouseButtonKind::Left) {
    if (button->pressed) {
      press = InteractPress{cursor, cursor, InteractPressState::Pressed};
    } else {
      // The state is read before it is cleared, because it tells a click from the end of a drag,
      // which clicks nothing.
      const InteractPressState was = press.state;
      press.state = InteractPressState::Idle;
      // A press that never became a drag is a click; with Shift it probes the port.
      if (was == InteractPressState::Pressed) {
        if ((input.modifiers & modifiers::kShift) != 0) {
          request_probe_toggle(input, cursor.x, cursor.y, context);
        } else {
          handle_board_release(input, cursor.x, cursor.y, context);
        }
      }
    }
    return;
  }
  if (moved == nullptr) return;
  if (press.state == InteractPressState::Pressed) {
    // Crossing the threshold only starts the drag; panning starts from here.
    if (distance(cursor, press.start) >= kDragThreshold) {
      press.state = InteractPressState::Dragging;
      press.last = cursor;
    }
  } else if (press.state == InteractPressState::Dragging) {
    const float dx = cursor.x - press.last.x;
    const float dy = cursor.y - press.last.y;
    // Each pan covers the movement since the last event. Moves from x 100 to 104 to 109 give pans
    // of 4 and 5, and the distance covered before the drag began is not made up.
    if (std::hypot(dx, dy) >= kMinPanDelta) input.camera_actions.emplace_back(camera_actions::Pan{dx, dy});
    press.last = cursor;
  }
}

// `gesture_ended`: the release finished a Select-mode gesture that started on the board,
// so it clicks nothing where it ends, not even the toolbox.
void release_tail(InputState& input, bool had_stroke, bool gesture_ended, const InputContext& context, Instant now) {
  // A release clicks only when it ended nothing else: no stroke, no Select gesture and no pan. Any
  // one of these keeps the toolbox and the board from reacting.
  if (!had_stroke && !gesture_ended && input.cursor && !input.stroke.active() && !input.pan_anchor) {
    const Vec2 cursor = *input.cursor;
    // Toolbox elements act on release.
    if (over_toolbox(input, cursor, context)) {
      try_toolbox_select(input, cursor.x, cursor.y, context, now);
    } else if (input.toolbox.mode != EditorMode::Interact) {
      // Interact mode is left out because interact_pointer has already handled its own click;
      // calling this again would act twice.
      handle_board_release(input, cursor.x, cursor.y, context);
    }
  }
  // Cleared on every release that gets here, even one that clicked nothing, so no press or overlay
  // outlives its button.
  input.pending_press.reset();
  input.port_press = false;
  input.invalid_place = InvalidPlace{};
}

void button_pan(InputState& input, const we::CursorMoved* moved, const we::MouseInput* button) {
  if (button != nullptr) {
    // Space is looked at when the left button goes down. The pan is then tied to that button, and
    // another button's release leaves it running.
    const bool pans = button->button.kind == MouseButtonKind::Middle ||
                      (button->button.kind == MouseButtonKind::Left && input.space_held);
    if (button->pressed && pans) {
      input.pan_button = button->button;
      // Stays empty if no cursor position is known yet; the first move then fills it in below and
      // pans by nothing.
      input.pan_anchor = input.cursor;
    } else if (!button->pressed && input.pan_button && same_button(*input.pan_button, button->button)) {
      input.pan_button.reset();
      input.pan_anchor.reset();
    }
  }
  if (moved == nullptr || !input.cursor) return;
  if (input.pan_button && !input.pan_anchor) input.pan_anchor = input.cursor;
  if (!input.pan_anchor) return;
  const float dx = input.cursor->x - input.pan_anchor->x;
  const float dy = input.cursor->y - input.pan_anchor->y;
  if (dx != 0.0f || dy != 0.0f) input.camera_actions.emplace_back(camera_actions::Pan{dx, dy});
  // The anchor follows the cursor, so each pan holds just the latest step; a fixed anchor would
  // add the earlier steps again.
  input.pan_anchor = input.cursor;
}

}  // namespace

// The order of the checks decides who gets the event: pointer leaving, settings menu, keyboard and
// wheel, shelf panel, then the rules of the current mode. Panning and hover updates come last and
// see the state those rules left behind.
void handle_kbm_window_event(InputState& input, const input::WindowEvent& event, const InputContext& context,
                             Instant now) {
  // SDL reports the pointer leaving the window as a last event at its edge: the hover and
  // the toolbox's hover end there rather than pulse on unseen.
  if (std::holds_alternative<we::CursorLeft>(event)) {
    input.pointer_outside = true;
    input.hover = GridHover{};
    update_toolbox_target(input, std::nullopt, context.viewport_width, context.viewport_height, now);
    return;
  }
  // Only a real move brings the pointer back inside; a key press or wheel turn does not.
  if (std::holds_alternative<we::CursorMoved>(event)) input.pointer_outside = false;
  input.input_source = InputSource::Mouse;
  if (settings_menu_capture(input, event, context, now)) return;

  if (const auto* key = std::get_if<we::KeyboardInput>(&event)) {
    handle_keyboard_input(input, *key, context);
    return;
  }
  if (const auto* changed = std::get_if<we::ModifiersChanged>(&event)) {
    input.modifiers = changed->modifiers;
    return;
  }
  if (const auto* wheel = std::get_if<we::MouseWheel>(&event)) {
    handle_wheel(input, *wheel);
    return;
  }

  const auto* moved = std::get_if<we::CursorMoved>(&event);
  const auto* button = std::get_if<we::MouseInput>(&event);
  if (moved == nullptr && button == nullptr) return;

  // Updated before the mode rules run, since they read the position from the input state and not
  // from the event.
  if (moved != nullptr) input.cursor = Vec2{static_cast<float>(moved->x), static_cast<float>(moved->y)};
  // The shelf panel takes the clicks while it is open; its release has nothing to end.
  if (button != nullptr && input.cursor && input.shelf.open()) {
    if (button->pressed)
      handle_shelf_panel_click(input, *input.cursor, context.viewport_width, context.viewport_height);
    return;
  }
  // Taken before the mode rules, because a release can finish the stroke there and the tail would
  // then mistake it for a plain click.
  const bool had_stroke = input.stroke.active();
  bool select_gesture_ended = false;

  // Until the first move there is no position, and the functions called here dereference the
  // cursor without checking.
  if (input.cursor) {
    switch (input.toolbox.mode) {
      case EditorMode::Paint:
      case EditorMode::Erase:
        if (button != nullptr && button->pressed) {
          paint_erase_press(input, button->button, context);
        } else if (button != nullptr) {
          paint_erase_release(input, button->button, context);
        } else {
          paint_erase_move(input, context);
        }
        break;
      case EditorMode::Interact: interact_pointer(input, moved, button, context); break;
      case EditorMode::Select: select_gesture_ended = handle_select_pointer(input, moved, button, context); break;
    }
  }

  // The tail sees a pan anchor before its own release clears it, so the end of a Space
  // drag never clicks.
  if (button != nullptr && !button->pressed && button->button.kind == MouseButtonKind::Left) {
    release_tail(input, had_stroke, select_gesture_ended, context, now);
  }
  button_pan(input, moved, button);

  // Runs after the mode rules, so a stroke or selection that this same move began already
  // suppresses the grid hover.
  if (moved != nullptr) {
    update_toolbox_target(input, input.cursor, context.viewport_width, context.viewport_height, now);
    update_grid_hover(input, input.cursor, context);
  }
}

}  // namespace sim_shell::input
