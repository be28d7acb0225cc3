/*
 * Translates SDL events into the shell's own window events. One SDL event can yield none, one or
 * several results, in the order they should be handled. ConversionState remembers the last
 * reported size, scale factor and modifiers, so a value is reported only when it differs from the
 * previous one; the same state therefore has to be passed from call to call. The window metrics
 * supply the window id used for filtering and the sizes that turn mouse and touch positions into
 * pixels.
 */
#include "sdl_event_convert.h"

#include <string>

namespace sim_shell::platform::sdl {

namespace we = input::window_events;
using input::NamedKey;

namespace {

// Encodes one code point as one to four UTF-8 bytes. U+00E9 takes the second branch: 0xE9 >> 6 is
// 3, giving 0xC3, and the low six bits are 0x29, giving 0xA9. The caller stops at 0x10FFFF, so
// four bytes are enough.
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

// Negative sizes become 0 before the cast; otherwise -1 would turn into 4294967295.
input::PhysicalSize pixel_size(const WindowMetrics& metrics) {
  return {static_cast<uint32_t>(metrics.pixel_width > 0 ? metrics.pixel_width : 0),
          static_cast<uint32_t>(metrics.pixel_height > 0 ? metrics.pixel_height : 0)};
}

void report_scale_change(const WindowMetrics& metrics, ConversionState& state, std::vector<input::WindowEvent>& out) {
  const double scale = scale_factor_of(metrics);
  // Exact comparison works here because unchanged sizes divide to exactly the same double.
  if (scale == state.scale_factor) return;
  state.scale_factor = scale;
  out.emplace_back(we::ScaleFactorChanged{scale});
}

void convert_window_event(const SDL_WindowEvent& event, const WindowMetrics& metrics, ConversionState& state,
                          std::vector<input::WindowEvent>& out) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // The scale goes first, so a receiver knows the new factor when Resized arrives. It is also
      // checked before the early return below, so a scale change is reported even if the pixel
      // size stayed the same.
      report_scale_change(metrics, state, out);
      const input::PhysicalSize size = pixel_size(metrics);
      if (size == state.size) return;
      state.size = size;
      out.emplace_back(we::Resized{size});
      return;
    }
    // Moving to another display can change the scale without a change of size. If a size event
    // follows, the remembered factor prevents a second report.
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: report_scale_change(metrics, state, out); return;
    case SDL_WINDOWEVENT_EXPOSED: out.emplace_back(we::RedrawRequested{}); return;
    case SDL_WINDOWEVENT_CLOSE: out.emplace_back(we::CloseRequested{}); return;
    case SDL_WINDOWEVENT_ENTER: out.emplace_back(we::CursorEntered{}); return;
    case SDL_WINDOWEVENT_LEAVE: out.emplace_back(we::CursorLeft{}); return;
    case SDL_WINDOWEVENT_FOCUS_GAINED: out.emplace_back(we::Focused{true}); return;
    case SDL_WINDOWEVENT_FOCUS_LOST: out.emplace_back(we::Focused{false}); return;
    default: return;
  }
}

input::TouchPhase touch_phase(uint32_t type) {
  switch (type) {
    case SDL_FINGERDOWN: return input::TouchPhase::Started;
    case SDL_FINGERUP: return input::TouchPhase::Ended;
    // Only SDL_FINGERMOTION gets here, as convert_event passes in just the three finger types.
    default: return input::TouchPhase::Moved;
  }
}

// Events addressed to a window other than ours are dropped.
bool is_for(uint32_t window_id, const WindowMetrics& metrics) { return window_id == metrics.window_id; }

}  // namespace

// Uses the widths alone: 2560 pixels over 1280 logical units give 2.0. A missing or zero width
// yields 1.0, which avoids a division by zero and a scale of 0.
double scale_factor_of(const WindowMetrics& metrics) {
  if (metrics.logical_width <= 0 || metrics.pixel_width <= 0) return 1.0;
  return static_cast<double>(metrics.pixel_width) / static_cast<double>(metrics.logical_width);
}

// Modifiers play no part in the result: Shift with the A key still gives "a". Left and right
// variants of a modifier fall together, as do the main and keypad Enter keys. Space must be caught
// in the switch, since 0x20 would otherwise pass the printable test below and come out as a
// character.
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
  // SDL sets the mask bit on keys that have no character, such as F1. The other tests shut out
  // control codes, 0x7F (delete) and values beyond the last Unicode code point. The A key, 0x61,
  // passes and gives "a".
  if ((code & SDLK_SCANCODE_MASK) == 0 && code >= 0x20 && code != 0x7F && code <= 0x10FFFF) {
    return {NamedKey::Character, utf8_of(code)};
  }
  return {NamedKey::Unidentified, {}};
}

// Each KMOD mask tested covers the left and right key, so either side sets the bit. Lock states
// such as Caps Lock are left out.
uint32_t modifier_bits(uint16_t sdl_modifiers) {
  uint32_t bits = 0;
  if (sdl_modifiers & KMOD_SHIFT) bits |= input::modifiers::kShift;
  if (sdl_modifiers & KMOD_CTRL) bits |= input::modifiers::kControl;
  if (sdl_modifiers & KMOD_ALT) bits |= input::modifiers::kAlt;
  if (sdl_modifiers & KMOD_GUI) bits |= input::modifiers::kSuper;
  return bits;
}

// The number is 0 for the named buttons and SDL's own for the rest, so button 6 becomes Other with
// 6.
input::MouseButton mouse_button(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return {input::MouseButtonKind::Left, 0};
    case SDL_BUTTON_MIDDLE: return {input::MouseButtonKind::Middle, 0};
    case SDL_BUTTON_RIGHT: return {input::MouseButtonKind::Right, 0};
    case SDL_BUTTON_X1: return {input::MouseButtonKind::Back, 0};
    case SDL_BUTTON_X2: return {input::MouseButtonKind::Forward, 0};
    default: return {input::MouseButtonKind::Other, sdl_button};
  }
}

std::vector<input::WindowEvent> convert_event(const SDL_Event& event, const WindowMetrics& metrics,
                                              ConversionState& state) {
  std::vector<input::WindowEvent> out;
  // SDL gives mouse positions in logical units, so each axis is scaled to pixels: 1920 pixels over
  // 1280 units is 1.5, and x = 100 becomes 150. An axis without a logical size uses 1.0.
  const double scale_x =
      metrics.logical_width > 0 ? static_cast<double>(metrics.pixel_width) / metrics.logical_width : 1.0;
  const double scale_y =
      metrics.logical_height > 0 ? static_cast<double>(metrics.pixel_height) / metrics.logical_height : 1.0;

  switch (event.type) {
    // A quit event names no window, so there is no id to check. SDL can send it in addition to the
    // close event of the last window, so receivers should expect two close requests.
    case SDL_QUIT: out.emplace_back(we::CloseRequested{}); break;
    case SDL_WINDOWEVENT:
      if (is_for(event.window.windowID, metrics)) convert_window_event(event.window, metrics, state, out);
      break;
    case SDL_MOUSEMOTION:
      if (is_for(event.motion.windowID, metrics)) {
        out.emplace_back(we::CursorMoved{event.motion.x * scale_x, event.motion.y * scale_y});
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (is_for(event.button.windowID, metrics)) {
        out.emplace_back(we::MouseInput{mouse_button(event.button.button), event.type == SDL_MOUSEBUTTONDOWN});
      }
      break;
    case SDL_MOUSEWHEEL:
      if (is_for(event.wheel.windowID, metrics)) {
        // Notches, fractional for smooth wheels; positive y scrolls away from the user.
        const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // With flipped scrolling SDL reports both axes with the opposite sign; the factor undoes
        // this, so a preciseY of -0.5 becomes 0.5.
        out.emplace_back(
            we::MouseWheel{input::ScrollUnit::Lines, sign * event.wheel.preciseX, sign * event.wheel.preciseY});
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (is_for(event.key.windowID, metrics)) {
        // SDL reports the modifier state after this key changed it.
        const uint32_t modifiers = modifier_bits(event.key.keysym.mod);
        // Pressing Shift gives ModifiersChanged first and KeyboardInput second, both with the new
        // bits. The state is updated only by key events, so a modifier changed while the window
        // had no focus shows up with the next key.
        if (modifiers != state.modifiers) {
          state.modifiers = modifiers;
          out.emplace_back(we::ModifiersChanged{modifiers});
        }
        out.emplace_back(we::KeyboardInput{logical_key(event.key.keysym.sym), event.type == SDL_KEYDOWN,
                                           event.key.repeat != 0, modifiers});
      }
      break;
    // Positions are multiplied by the pixel size directly, not by the mouse scale: x = 0.25 in a
    // window 1600 pixels wide is 400.
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      // Touch screens without a focused window report window 0.
      if (event.tfinger.windowID == 0 || is_for(event.tfinger.windowID, metrics)) {
        // Finger positions are normalised to the window.
        out.emplace_back(we::Touch{static_cast<uint64_t>(event.tfinger.fingerId), touch_phase(event.type),
                                   event.tfinger.x * static_cast<double>(metrics.pixel_width),
                                   event.tfinger.y * static_cast<double>(metrics.pixel_height)});
      }
      break;
    default: break;
  }
  return out;
}

}  // namespace sim_shell::platform::sdl
