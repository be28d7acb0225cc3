#pragma once

#include <cstdint>
#include <optional>

#include "sim_shell/input/input_state.h"

// Touch input: fingers do what the mouse does, with the differences a finger needs. One
// finger paints, erases, selects or clicks; two or more pan and zoom the camera. A touch
// becomes a drag only after moving 10 pixels, so a short wobble is still a tap and a tap
// places one cell at the touch-down point. The toolbox acts on lift, and holding the mode
// button, the Metal tool or the Port tool opens its picker.
namespace sim_shell::input {

// The touch handler: every touch event of the window; other events are ignored. `now` is
// the event's instant (the Reset Board hold and the toolbox hold are timed against it).
void handle_touch_window_event(InputState& input, const WindowEvent& event, const InputContext& context, Instant now);

// Offers a touch event to the toolbox. Returns true, having acted, when the point is over
// the toolbox; false, doing nothing, otherwise. Items act on lift unless a hold on them
// has already opened a picker.
bool handle_touch_toolbox_event(InputState& input, uint64_t touch_id, TouchPhase phase, Vec2 point,
                                const InputContext& context, Instant now);

// Turns this finger's pending tap into a stroke once it has moved 10 pixels from the
// touch-down point. The Via and Metal Bridge tools never stroke by touch: they only move
// the invalid-placement marker (the bridge only while the finger stays near).
void begin_touch_stroke_if_dragged(InputState& input, uint64_t touch_id, Vec2 point, const InputContext& context);

// Places this finger's pending tap: the selected tool paints or erases the touch-down
// cell as one command. Returns true when there was such a tap.
bool finish_pending_touch_tap(InputState& input, uint64_t touch_id, const InputContext& context);

// Drops the stroke, the pending tap, the port touch, the invalid-placement marker and both
// Interact drags (touch and mouse).
void clear_touch_paint_preview_state(InputState& input);

namespace touch {

// The mean position of the fingers down; (0, 0) without any.
Vec2 pinch_centroid(const TouchTable& touches);
// The distance between the first two fingers in table order; absent with fewer than two.
std::optional<float> pinch_distance(const TouchTable& touches);

}  // namespace touch

}  // namespace sim_shell::input
