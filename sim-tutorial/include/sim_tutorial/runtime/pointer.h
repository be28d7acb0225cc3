#pragma once

#include <cstdint>

namespace sim_tutorial::runtime {

// The pointer events the lesson panel looks at, in the host's own words: a left mouse
// button or a touch, at a point in window pixels (origin top left, y downwards).
enum class PointerPhase : uint8_t {
  Press = 0,    // left mouse button down
  Release = 1,  // left mouse button up
  TouchStart = 2,
  TouchEnd = 3,
  TouchCancel = 4,
  TouchMove = 5,
};

struct PointerEvent {
  PointerPhase phase = PointerPhase::Press;
  float x = 0.0f;
  float y = 0.0f;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
  // Which finger a touch phase belongs to; unused for the mouse button.
  uint64_t touch_id = 0;
};

constexpr bool is_press(PointerPhase phase) {
  return phase == PointerPhase::Press || phase == PointerPhase::TouchStart;
}

constexpr bool is_release(PointerPhase phase) {
  return phase == PointerPhase::Release || phase == PointerPhase::TouchEnd || phase == PointerPhase::TouchCancel;
}

}  // namespace sim_tutorial::runtime
