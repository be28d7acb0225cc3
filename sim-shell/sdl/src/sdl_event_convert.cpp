/*
 * Turns one SDL event at a time into zero or more window events, in the order the application
 * receives them. convert_event picks the case by event type and leaves window and finger events to
 * helpers that append to the same output vector. The caller's ConversionState carries the last
 * reported modifiers, scale, size and fingers from call to call, so convert_event and
 * cancel_fingers_of_removed_devices must be given the same object. A finger enters its touch table
 * on landing and leaves it on a lift, a repeated landing, loss of focus or removal of its device.
 */
#include "sdl_event_convert.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace sim_shell::platform::sdl {

namespace we = input::window_events;
using input::NamedKey;

namespace {

// Encodes one code point as UTF-8: the lead byte holds the top bits and each following byte the
// next six. For 0xE9, 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29, giving the bytes C3 A9. The
// four-byte form relies on the caller keeping the value at or below 0x10FFFF.
std::string utf8_of(uint32_t code_point) {
  std::string text;
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xC0 | (code_point >> 6));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    text += static_cast<char>(0xE0 | (code_point >> 12));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code_point >> 18));
    text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return text;
}

// A negative size counts as 0, since casting it to unsigned would give a huge one.
input::PhysicalSize pixel_size(const WindowMetrics& metrics) {
  return {static_cast<uint32_t>(metrics.pixel_width > 0 ? metrics.pixel_width : 0),
          static_cast<uint32_t>(metrics.pixel_height > 0 ? metrics.pixel_height : 0)};
}

// The exact comparison is enough because unchanged sizes give the same quotient again. The state
// starts at 1.0, so a window at that scale reports nothing.
void report_scale_change(const WindowMetrics& metrics, ConversionState& state, std::vector<input::WindowEvent>& out) {
  const double scale = scale_factor_of(metrics);
  if (scale == state.scale_factor) return;
  state.scale_factor = scale;
  out.emplace_back(we::ScaleFactorChanged{scale});
}

// Events addressed to a window other than ours are dropped.
bool is_for(uint32_t window_id, const WindowMetrics& metrics) { return window_id == metrics.window_id; }

// Mouse events SDL made up from a finger; the finger itself arrives as a touch.
bool from_finger(uint32_t mouse_id) { return mouse_id == SDL_TOUCH_MOUSEID; }

struct Point {
  double x = 0.0;
  double y = 0.0;
};

// SDL normalises finger positions to the window; absent when the driver sent no number.
std::optional<Point> finger_point(const SDL_TouchFingerEvent& finger, const WindowMetrics& metrics) {
  if (!std::isfinite(finger.x) || !std::isfinite(finger.y)) return std::nullopt;
  // Half way across a drawable 1600 pixels wide, 0.5 becomes 800.
  return Point{finger.x * static_cast<double>(std::max(metrics.pixel_width, 0)),
               finger.y * static_cast<double>(std::max(metrics.pixel_height, 0))};
}

// Takes the position stored in the table, so a caller with a newer one must store it first.
we::Touch touch_of(const FingerDown& finger, input::TouchPhase phase) {
  return we::Touch{finger.id, phase, finger.x, finger.y};
}

// Reports the matching fingers as Cancelled where they last were, and forgets them.
template <typename Predicate>
void cancel_fingers(TouchTable& table, Predicate matches, std::vector<input::WindowEvent>& out) {
  // The predicate also emits the event, which works because it is applied once to each finger.
  std::erase_if(table.down, [&](const FingerDown& finger) {
    if (!matches(finger)) return false;
    out.emplace_back(touch_of(finger, input::TouchPhase::Cancelled));
    return true;
  });
}

bool every_finger(const FingerDown& /*finger*/) { return true; }

void convert_window_event(const SDL_WindowEvent& event, const WindowMetrics& metrics, ConversionState& state,
                          std::vector<input::WindowEvent>& out) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // The scale is checked before the early return below, because the logical size can change
      // while the pixel size stays the same. When both change, the new scale goes out ahead of the
      // size.
      report_scale_change(metrics, state, out);
      const input::PhysicalSize size = pixel_size(metrics);
      if (size == state.size) return;
      state.size = size;
      out.emplace_back(we::Resized{size});
      return;
    }
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: report_scale_change(metrics, state, out); return;
    case SDL_WINDOWEVENT_EXPOSED: out.emplace_back(we::RedrawRequested{}); return;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED: out.emplace_back(we::VisibilityChanged{false}); return;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: out.emplace_back(we::VisibilityChanged{true}); return;
    case SDL_WINDOWEVENT_CLOSE: out.emplace_back(we::CloseRequested{}); return;
    case SDL_WINDOWEVENT_ENTER: out.emplace_back(we::CursorEntered{}); return;
    case SDL_WINDOWEVENT_LEAVE: out.emplace_back(we::CursorLeft{}); return;
    case SDL_WINDOWEVENT_FOCUS_GAINED: out.emplace_back(we::Focused{true}); return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // The cancellations go out before the focus loss, so open gestures end first.
      cancel_fingers(state.touches, every_finger, out);
      out.emplace_back(we::Focused{false});
      return;
    default: return;
  }
}

void convert_finger_event(const SDL_TouchFingerEvent& event, const WindowMetrics& metrics, TouchTable& table,
                          std::vector<input::WindowEvent>& out) {
  // Touches SDL made up from the mouse: the mouse events themselves reach the editor.
  if (event.touchId == SDL_MOUSE_TOUCHID) return;
  // Finger numbers may repeat across devices, so the device and the finger number are matched
  // together.
  auto tracked = std::find_if(table.down.begin(), table.down.end(), [&](const FingerDown& finger) {
    return finger.device == event.touchId && finger.finger == event.fingerId;
  });
  const std::optional<Point> point = finger_point(event, metrics);
  switch (event.type) {
    case SDL_FINGERDOWN: {
      // Touch screens without a focused window report window 0.
      if ((event.windowID != 0 && !is_for(event.windowID, metrics)) || !point) return;
      if (tracked != table.down.end()) {
        // The lift of this finger's previous contact was lost: that gesture ends here.
        out.emplace_back(touch_of(*tracked, input::TouchPhase::Cancelled));
        // This invalidates `tracked`, so the event is built before it and the iterator is not used
        // again on this path.
        table.down.erase(tracked);
      }
      // Checked after the stale entry is gone, so a finger landing again can reuse its own place
      // in a full table. A finger turned away here gets no entry, and its later motion and lift
      // are dropped as well.
      if (table.down.size() >= kMaxFingersDown) return;
      const FingerDown& landed =
          table.down.emplace_back(FingerDown{event.touchId, event.fingerId, table.next_id++, point->x, point->y});
      out.emplace_back(touch_of(landed, input::TouchPhase::Started));
      return;
    }
    case SDL_FINGERMOTION:
      // The window is not checked here: a tracked finger landed on ours, or on none, and is
      // followed wherever it goes.
      if (tracked == table.down.end() || !point) return;
      tracked->x = point->x;
      tracked->y = point->y;
      out.emplace_back(touch_of(*tracked, input::TouchPhase::Moved));
      return;
    case SDL_FINGERUP:
      if (tracked == table.down.end()) return;
      // A lift without a usable position still ends the touch, at the last known place; otherwise
      // the finger would stay down in the table.
      if (point) {
        tracked->x = point->x;
        tracked->y = point->y;
      }
      out.emplace_back(touch_of(*tracked, input::TouchPhase::Ended));
      table.down.erase(tracked);
      return;
    default: return;
  }
}

}  // namespace

// Uses the width alone: 2400 pixels over 1200 logical units give 2.0.
double scale_factor_of(const WindowMetrics& metrics) {
  if (metrics.logical_width <= 0 || metrics.pixel_width <= 0) return 1.0;
  return static_cast<double>(metrics.pixel_width) / static_cast<double>(metrics.logical_width);
}

// Left and right modifiers share one name, as do the Return and keypad Enter keys, so the result
// does not tell them apart.
input::LogicalKey logical_key(SDL_Keycode keycode) {
  switch (keycode) {
    case SDLK_SPACE: return {NamedKey::Space, {}};
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return {NamedKey::Enter, {}};
    case SDLK_ESCAPE: return {NamedKey::Escape, {}};
    case SDLK_BACKSPACE: return {NamedKey::Backspace, {}};
    case SDLK_DELETE: return {NamedKey::Delete, {}};
    case SDLK_TAB: return {NamedKey::Tab, {}};
    case SDLK_LEFT: return {NamedKey::ArrowLeft, {}};
    case SDLK_RIGHT: return {NamedKey::ArrowRight, {}};
    case SDLK_UP: return {NamedKey::ArrowUp, {}};
    case SDLK_DOWN: return {NamedKey::ArrowDown, {}};
    case SDLK_HOME: return {NamedKey::Home, {}};
    case SDLK_END: return {NamedKey::End, {}};
    case SDLK_PAGEUP: return {NamedKey::PageUp, {}};
    case SDLK_PAGEDOWN: return {NamedKey::PageDown, {}};
    case SDLK_INSERT: return {NamedKey::Insert, {}};
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return {NamedKey::Shift, {}};
    case SDLK_LCTRL:
    case SDLK_RCTRL: return {NamedKey::Control, {}};
    case SDLK_LALT:
    case SDLK_RALT: return {NamedKey::Alt, {}};
    case SDLK_LGUI:
    case SDLK_RGUI: return {NamedKey::Super, {}};
    case SDLK_CAPSLOCK: return {NamedKey::CapsLock, {}};
    default: break;
  }
  // Printable keys: SDL's keycode is the key's unshifted character.
  const auto code = static_cast<uint32_t>(keycode);
  // Keys without a character, such as F1, carry the scancode bit and end up Unidentified, as do
  // control codes. The A key gives "a" even with Shift held; typed text arrives separately as
  // TextEntered.
  if ((code & SDLK_SCANCODE_MASK) == 0 && code >= 0x20 && code != 0x7F && code <= 0x10FFFF) {
    return {NamedKey::Character, utf8_of(code)};
  }
  return {NamedKey::Unidentified, {}};
}

// Each KMOD mask covers the left and right key. Lock states are left out, so toggling Caps Lock
// does not count as a modifier change.
uint32_t modifier_bits(uint16_t sdl_modifiers) {
  uint32_t bits = 0;
  if (sdl_modifiers & KMOD_SHIFT) bits |= input::modifiers::kShift;
  if (sdl_modifiers & KMOD_CTRL) bits |= input::modifiers::kControl;
  if (sdl_modifiers & KMOD_ALT) bits |= input::modifiers::kAlt;
  if (sdl_modifiers & KMOD_GUI) bits |= input::modifiers::kSuper;
  return bits;
}

input::MouseButton mouse_button(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return {input::MouseButtonKind::Left, 0};
    case SDL_BUTTON_MIDDLE: return {input::MouseButtonKind::Middle, 0};
    case SDL_BUTTON_RIGHT: return {input::MouseButtonKind::Right, 0};
    case SDL_BUTTON_X1: return {input::MouseButtonKind::Back, 0};
    case SDL_BUTTON_X2: return {input::MouseButtonKind::Forward, 0};
    // The SDL number is kept only here, where the kind alone does not identify the button.
    default: return {input::MouseButtonKind::Other, sdl_button};
  }
}

std::vector<input::WindowEvent> convert_event(const SDL_Event& event, const WindowMetrics& metrics,
                                              ConversionState& state) {
  std::vector<input::WindowEvent> out;
  // Mouse positions come in window coordinates and are scaled per axis: x = 100 in a window 800
  // wide with a 1600-pixel drawable becomes 200.
  const double scale_x =
      metrics.logical_width > 0 ? static_cast<double>(metrics.pixel_width) / metrics.logical_width : 1.0;
  const double scale_y =
      metrics.logical_height > 0 ? static_cast<double>(metrics.pixel_height) / metrics.logical_height : 1.0;

  switch (event.type) {
    // A quit event names no window, so there is no window check.
    case SDL_QUIT: out.emplace_back(we::CloseRequested{}); break;
    case SDL_WINDOWEVENT:
      if (is_for(event.window.windowID, metrics)) convert_window_event(event.window, metrics, state, out);
      break;
    case SDL_MOUSEMOTION:
      if (is_for(event.motion.windowID, metrics) && !from_finger(event.motion.which)) {
        out.emplace_back(we::CursorMoved{event.motion.x * scale_x, event.motion.y * scale_y});
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (is_for(event.button.windowID, metrics) && !from_finger(event.button.which)) {
        out.emplace_back(we::MouseInput{mouse_button(event.button.button), event.type == SDL_MOUSEBUTTONDOWN});
      }
      break;
    case SDL_MOUSEWHEEL:
      if (is_for(event.wheel.windowID, metrics) && !from_finger(event.wheel.which)) {
        // Notches, fractional for smooth wheels; positive y scrolls away from the user.
        const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        out.emplace_back(
            we::MouseWheel{input::ScrollUnit::Lines, sign * event.wheel.preciseX, sign * event.wheel.preciseY});
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (is_for(event.key.windowID, metrics)) {
        // SDL reports the modifier state after this key changed it.
        const uint32_t modifiers = modifier_bits(event.key.keysym.mod);
        // The modifier change goes out before its key event: pressing Ctrl gives ModifiersChanged,
        // then KeyboardInput with the same bits.
        if (modifiers != state.modifiers) {
          state.modifiers = modifiers;
          out.emplace_back(we::ModifiersChanged{modifiers});
        }
        out.emplace_back(we::KeyboardInput{logical_key(event.key.keysym.sym), event.type == SDL_KEYDOWN,
                                           event.key.repeat != 0, modifiers});
      }
      break;
    case SDL_TEXTINPUT:
      if (is_for(event.text.windowID, metrics)) out.emplace_back(we::TextEntered{std::string(event.text.text)});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: convert_finger_event(event.tfinger, metrics, state.touches, out); break;
    case SDL_DROPFILE:
      // SDL hands over the path's memory with the event.
      if (event.drop.file != nullptr) {
        // Window 0 means the drop named no window, and it is accepted as ours.
        if (event.drop.windowID == 0 || is_for(event.drop.windowID, metrics)) {
          out.emplace_back(we::FileDropped{std::string(event.drop.file)});
        }
        // Freed after the path has been copied, and also when the drop was for another window, or
        // the memory would leak.
        SDL_free(event.drop.file);
      }
      break;
    default: break;
  }
  return out;
}

std::vector<input::WindowEvent> cancel_fingers_of_removed_devices(std::span<const SDL_TouchID> present,
                                                                  ConversionState& state) {
  std::vector<input::WindowEvent> out;
  TouchTable& table = state.touches;
  const auto listed = [](std::span<const SDL_TouchID> devices, SDL_TouchID device) {
    return std::find(devices.begin(), devices.end(), device) != devices.end();
  };
  cancel_fingers(
      table,
      [&](const FingerDown& finger) {
        // With devices 1 and 2 known and only 2 present, fingers on 1 are cancelled; a finger on
        // device 7, in neither list, stays.
        return listed(table.known_devices, finger.device) && !listed(present, finger.device);
      },
      out);
  // Must follow the cancelling: replaced earlier, the known list would equal `present` and no
  // device would ever be found missing.
  table.known_devices.assign(present.begin(), present.end());
  return out;
}

}  // namespace sim_shell::platform::sdl
