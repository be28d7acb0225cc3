#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sim_core/rect.h"

// What the shell and the lesson panel draw over everything else: filled rounded
// rectangles and texts, in window pixels (origin top left, y downwards). The host builds
// the lesson panel from these, and the probe strip and the portrait notice too.
namespace sim_render::frame {

using sim_core::Rect;

// A filled rounded rectangle: colour (sRGB-encoded r, g, b and alpha, 0 to 1), rectangle
// and corner radius. The toolbox mesh draws these after the toolbox itself.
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

// A text laid out inside a rectangle; `wrap`, `align_h` and `align_v` hold the values
// below. The ordering id keeps the blocks of one overlay apart in the label atlas.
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

// A clickable element of the lesson panel (an option row or the Continue button): its
// label, rectangle and whether it can be chosen. Not drawn from here.
struct OverlayElement {
  std::string label;
  Rect rect;
  bool available = true;

  friend bool operator==(const OverlayElement&, const OverlayElement&) = default;
};

enum class HorizontalAlign : uint8_t {
  Left = 0,
  Centre = 1,
  Right = 2,
};

enum class VerticalAlign : uint8_t {
  Top = 0,
  Middle = 1,
  Bottom = 2,
};

inline constexpr uint8_t kWrapOff = 0;
inline constexpr uint8_t kWrapOn = 1;

constexpr uint8_t align_value(HorizontalAlign align) { return static_cast<uint8_t>(align); }
constexpr uint8_t align_value(VerticalAlign align) { return static_cast<uint8_t>(align); }

// Unknown values read as left and top, the layout of a block without flags.
constexpr HorizontalAlign horizontal_align(const OverlayTextBlock& block) {
  return block.align_h <= align_value(HorizontalAlign::Right) ? static_cast<HorizontalAlign>(block.align_h)
                                                              : HorizontalAlign::Left;
}
constexpr VerticalAlign vertical_align(const OverlayTextBlock& block) {
  return block.align_v <= align_value(VerticalAlign::Bottom) ? static_cast<VerticalAlign>(block.align_v)
                                                             : VerticalAlign::Top;
}
constexpr bool wraps(const OverlayTextBlock& block) { return block.wrap != kWrapOff; }

// The overlay of one frame, borrowed from the caller for the call.
struct Overlay {
  std::span<const OverlayQuad> quads;
  std::span<const OverlayText> texts;
  std::span<const OverlayTextBlock> text_blocks;
  // The lesson panel's option rows and Continue button; drawn through the quads and text
  // blocks above, listed here so that what can be clicked travels with what is drawn.
  std::span<const OverlayElement> elements;
};

}  // namespace sim_render::frame
