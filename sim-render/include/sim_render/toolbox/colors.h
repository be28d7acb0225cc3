#pragma once

#include "sim_render/grid/colors.h"
#include "sim_render/toolbox/vocabulary.h"

// Colours of the toolbox, sRGB-encoded with alpha 1; the mesh applies the opacity.
namespace sim_render::toolbox {

using grid::Rgba;

namespace colors {

inline constexpr Rgba kPanel = grid::rgb8(20, 20, 20, 1.0f);
inline constexpr Rgba kSeparator = grid::rgb8(40, 40, 40, 1.0f);
// Settings button, a stopped pause button and unavailable history buttons.
inline constexpr Rgba kInactive = grid::rgb8(85, 97, 109, 1.0f);
inline constexpr Rgba kPaused = grid::rgb8(255, 176, 0, 1.0f);
inline constexpr Rgba kBlue = grid::rgb8(10, 132, 255, 1.0f);
inline constexpr Rgba kStop = grid::rgb8(255, 59, 48, 1.0f);
inline constexpr Rgba kRun = grid::rgb8(37, 174, 96, 1.0f);
inline constexpr Rgba kRedo = grid::rgb8(108, 92, 231, 1.0f);
inline constexpr Rgba kDuplicate = grid::rgb8(27, 191, 106, 1.0f);
// The Blocks button and Save as block share a colour: both are the shelf.
inline constexpr Rgba kBlocks = grid::rgb8(0, 150, 136, 1.0f);
inline constexpr Rgba kMetal = grid::rgb8(189, 195, 199, 1.0f);
// Backing square of a port glyph.
inline constexpr Rgba kGlyphBacking = grid::rgb8(27, 38, 49, 1.0f);
inline constexpr Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// How much a button under the pointer lightens.
inline constexpr float kHoverLighten = 0.14f;

}  // namespace colors

Rgba mode_color(EditorMode mode);
Rgba tool_color(ToolKind tool, PortKind port_kind);
Rgba port_kind_color(PortKind kind);

// c + f (1 - c) on red, green and blue; alpha unchanged.
constexpr Rgba lighten(Rgba c, float f) {
  return {c.r + f * (1.0f - c.r), c.g + f * (1.0f - c.g), c.b + f * (1.0f - c.b), c.a};
}

constexpr Rgba with_alpha(Rgba c, float alpha) { return {c.r, c.g, c.b, alpha}; }

}  // namespace sim_render::toolbox
