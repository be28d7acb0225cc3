#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

// The window's events as the application and the editor see them: plain data of the
// standard library only. The platform adapter translates its native events into these, so
// everything above it runs and is tested without a window system.
namespace sim_shell::input {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

// A size in physical (device) pixels.
struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

enum class MouseButtonKind : uint8_t { Left = 0, Right = 1, Middle = 2, Back = 3, Forward = 4, Other = 5 };

struct MouseButton {
  MouseButtonKind kind = MouseButtonKind::Left;
  uint16_t other_id = 0;  // the platform's button number, for Other only
  friend bool operator==(const MouseButton&, const MouseButton&) = default;
};

// Wheel deltas come either in notches (lines; fractional for smooth wheels) or in pixels
// (touchpads that report distances).
enum class ScrollUnit : uint8_t { Lines = 0, Pixels = 1 };

// Keys identified by meaning rather than by position. Character keys carry their text in
// `LogicalKey::character` instead.
enum class NamedKey : uint8_t {
  Character = 0,
  Unidentified = 1,
  Space = 2,
  Enter = 3,
  Escape = 4,
  Backspace = 5,
  Delete = 6,
  Tab = 7,
  ArrowLeft = 8,
  ArrowRight = 9,
  ArrowUp = 10,
  ArrowDown = 11,
  Home = 12,
  End = 13,
  PageUp = 14,
  PageDown = 15,
  Insert = 16,
  Shift = 17,
  Control = 18,
  Alt = 19,
  Super = 20,
  CapsLock = 21,
};

struct LogicalKey {
  NamedKey named = NamedKey::Unidentified;
  std::string character;  // UTF-8 text of a character key; empty otherwise
  friend bool operator==(const LogicalKey&, const LogicalKey&) = default;
};

// Modifier bits. The values follow the numbering the input handling compares against.
namespace modifiers {
inline constexpr uint32_t kShift = 0x4;
inline constexpr uint32_t kControl = 0x20;
inline constexpr uint32_t kAlt = 0x100;
inline constexpr uint32_t kSuper = 0x800;
}  // namespace modifiers

enum class TouchPhase : uint8_t { Started = 0, Moved = 1, Ended = 2, Cancelled = 3 };

namespace window_events {
// The window's inner size changed.
struct Resized {
  PhysicalSize size;
};
struct ScaleFactorChanged {
  double scale_factor = 1.0;
};
struct CloseRequested {};
// Time to draw: asked for by the application or by the system (exposed window).
struct RedrawRequested {};
// Pointer position in physical pixels, origin at the top left of the window.
struct CursorMoved {
  double x = 0.0;
  double y = 0.0;
};
struct CursorEntered {};
struct CursorLeft {};
struct MouseInput {
  MouseButton button;
  bool pressed = false;
};
// Positive y scrolls up (away from the user), positive x to the right.
struct MouseWheel {
  ScrollUnit unit = ScrollUnit::Lines;
  float delta_x = 0.0f;
  float delta_y = 0.0f;
};
struct KeyboardInput {
  LogicalKey key;
  bool pressed = false;
  bool repeat = false;
  uint32_t modifiers = 0;  // bits of `modifiers`, as held when the key changed
};
struct ModifiersChanged {
  uint32_t modifiers = 0;
};
// One finger. `id` stays the same from Started to Ended or Cancelled.
struct Touch {
  uint64_t id = 0;
  TouchPhase phase = TouchPhase::Started;
  double x = 0.0;
  double y = 0.0;
};
struct Focused {
  bool focused = false;
};
// The window was hidden or minimised (false), or shown or restored again (true).
struct VisibilityChanged {
  bool visible = true;
};
// A file dragged from elsewhere and dropped on the window.
struct FileDropped {
  std::string path;
};
// Text the platform's text input produced (typed, composed or from an on-screen
// keyboard), UTF-8.
struct TextEntered {
  std::string text;
};
}  // namespace window_events

using WindowEvent =
    std::variant<window_events::Resized, window_events::ScaleFactorChanged, window_events::CloseRequested,
                 window_events::RedrawRequested, window_events::CursorMoved, window_events::CursorEntered,
                 window_events::CursorLeft, window_events::MouseInput, window_events::MouseWheel,
                 window_events::KeyboardInput, window_events::ModifiersChanged, window_events::Touch,
                 window_events::Focused, window_events::VisibilityChanged, window_events::FileDropped,
                 window_events::TextEntered>;

}  // namespace sim_shell::input
