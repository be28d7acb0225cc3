#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sim_render/toolbox/mesh.h"

// What the shell and the lesson panel draw over everything else: filled rounded
// rectangles and texts, in window pixels (origin top left, y downwards).
namespace sim_render::frame {

// A filled rounded rectangle: colour (sRGB-encoded r, g, b and alpha), rectangle
// (x0, y0, x1, y1) and corner radius. The toolbox mesh draws these, after the toolbox
// itself, so the frame hands them over as they are.
using OverlayQuad = toolbox::mesh::OverlayPanel;

// A single line of text with its top-left corner at (x, y).
struct OverlayText {
  std::string text;
  float x = 0.0f;
  float y = 0.0f;
  float font_size = 0.0f;
  float opacity = 1.0f;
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

// A text laid out inside a rectangle. The ordering id keeps the blocks of one overlay
// apart when they are packed into the label atlas.
struct OverlayTextBlock {
  std::string text;
  uint64_t ordering_id = 0;
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  float font_size = 0.0f;
  float opacity = 1.0f;
  bool wrap = false;
  HorizontalAlign align_h = HorizontalAlign::Left;
  VerticalAlign align_v = VerticalAlign::Top;
};

// The overlay of one frame, borrowed from the caller for the call.
struct Overlay {
  std::span<const OverlayQuad> quads;
  std::span<const OverlayText> texts;
  std::span<const OverlayTextBlock> text_blocks;
};

}  // namespace sim_render::frame
