#pragma once

#include <cstdint>
#include <vector>

#include "sim_render/label_atlas/label_atlas.h"
#include "sim_render/labels/text.h"

// Textured quads of the labels pipeline: one per label, six vertices each.
namespace sim_render::label_atlas::mesh {

// pos 2 x f32, uv 2 x f32, alpha f32, style u32: the 24-byte vertex of the labels pipeline.
struct LabelVertex {
  float pos[2];
  float uv[2];
  float alpha;
  uint32_t style;
};
static_assert(sizeof(LabelVertex) == 24);

// The colour the labels shader gives a quad.
enum class LabelStyle : uint32_t {
  Text = 1,
  Icon = 2,
  IconOutline = 3,
  MetalBridgeIcon = 4,
};

// Half a texel of the 2048-texel atlas: the inset keeps linear filtering inside the slot.
inline constexpr float kUvInset = 1.0f / 4096.0f;

// The label drawn with its top-left corner at (x, y), at 1 / max(scale, 1) of its texel
// size, corners rounded to whole pixels. Nothing for an empty label.
void push_label_quad(std::vector<LabelVertex>& vertices, float x, float y, const labels::text::RasterizedLabel& label,
                     const label_atlas::UvRect& uv, float alpha, uint32_t style, bool inset);

}  // namespace sim_render::label_atlas::mesh
