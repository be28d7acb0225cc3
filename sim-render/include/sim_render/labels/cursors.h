#pragma once

#include <cstdint>
#include <vector>

// Pointer images for the shapes the window system has no cursor for: an open hand (Grab)
// and a closed hand (Grabbing), drawn from the embedded Material Icons as a dark hand with
// a light outline, so that they show on the dark board and on light panels alike.
namespace sim_render::labels::cursors {

enum class Hand : uint8_t {
  Open = 0,    // Space held: a drag would pan
  Closed = 1,  // a pan or a selection move being dragged
};

struct CursorImage {
  // RGBA, 8 bits per channel, straight (not premultiplied) alpha, row-major,
  // width * height * 4 bytes.
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  // The pixel that points, counted from the top-left corner: on the palm's ink.
  uint32_t hot_x = 0;
  uint32_t hot_y = 0;

  bool empty() const { return width == 0 || height == 0; }
};

// Side of the square image, in physical pixels, for a window at display `density` (clamped
// to 1..4, 1 when not finite): 24 at density 1, growing with the density up to 64, the
// largest cursor many graphics chips can draw without falling back to a software cursor.
uint32_t hand_cursor_size(float density);

// The hand centred in a hand_cursor_size(density) square, its ink scaled to leave room
// for the outline, max(1, rnd(size / 24)) pixels wide, and one clear pixel on every side.
// The hot spot is the point of the ink
// deepest inside it, which on a hand is the middle of the palm. The empty image when the
// font has no ink for the glyph (the caller then keeps a system cursor).
CursorImage rasterize_hand_cursor(Hand hand, float density);

}  // namespace sim_render::labels::cursors
