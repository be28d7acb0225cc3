#pragma once

#include <cstdint>
#include <span>

#include "sim_tutorial/types/layout.h"
#include "sim_tutorial/types/overlay.h"

// What the shell and the lesson panel draw over everything else: filled rounded
// rectangles and texts, in window pixels (origin top left, y downwards). The items are the
// lesson's own overlay types, so the panel reaches the renderer as the host built it.
namespace sim_render::frame {

// A filled rounded rectangle: colour (sRGB-encoded r, g, b and alpha), rectangle and
// corner radius. The toolbox mesh draws these after the toolbox itself.
using OverlayQuad = sim_tutorial::types::OverlayQuad;
// A single line of text with its top-left corner at (x, y).
using OverlayText = sim_tutorial::types::OverlayText;
// A text laid out inside a rectangle; `wrap`, `align_h` and `align_v` hold the values
// below.
using OverlayTextBlock = sim_tutorial::types::OverlayTextBlock;
// A clickable element of the lesson panel: an option row or the Continue button.
using OverlayElement = sim_tutorial::types::OptionRow;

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
