#pragma once

#include <cstdint>
#include <string>

#include "sim_tutorial/types/layout.h"

// What the lesson overlay hands to the renderer: filled rounded rectangles and texts,
// in window pixels. The host composes these from the panel layout.
namespace sim_tutorial::types {

// Colour components are sRGB-encoded, 0 to 1.
struct OverlayQuad {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  Rect rect;
  float corner_radius = 0.0f;

  friend constexpr bool operator==(const OverlayQuad&, const OverlayQuad&) = default;
};

// A single line of text with its top-left corner at (x, y).
struct OverlayText {
  std::string text;
  float x = 0.0f;
  float y = 0.0f;
  float font_size = 0.0f;
  float opacity = 1.0f;

  friend bool operator==(const OverlayText&, const OverlayText&) = default;
};

// A text laid out inside a rectangle. The ordering id keeps the blocks of one overlay
// apart in the label atlas.
struct OverlayTextBlock {
  std::string text;
  uint64_t ordering_id = 0;
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  float font_size = 0.0f;
  float opacity = 1.0f;
  uint8_t wrap = 0;     // nonzero wraps
  uint8_t align_h = 0;  // 0 left, 1 centre, 2 right
  uint8_t align_v = 0;  // 0 top, 1 middle, 2 bottom

  friend bool operator==(const OverlayTextBlock&, const OverlayTextBlock&) = default;
};

}  // namespace sim_tutorial::types
