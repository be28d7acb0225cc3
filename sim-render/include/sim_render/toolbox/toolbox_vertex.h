#pragma once

#include <cstdint>
#include <type_traits>

namespace sim_render::toolbox {

// Shape codes the toolbox shader understands; code 2 does not exist and draws nothing.
enum class Shape : uint32_t {
  Pill = 0,
  RoundedBox = 1,
  Ring = 3,
};

// One vertex of the toolbox pipeline (56-byte stride): screen position in pixels, the
// shape-local position (-1..1 across the quad), an sRGB-encoded colour with alpha, four
// shape parameters and the shape code. The last four bytes pad the stride.
struct ToolboxVertex {
  float pos[2];
  float local[2];
  float color[4];
  float params[4];
  uint32_t shape;
  uint32_t padding;
};

static_assert(sizeof(ToolboxVertex) == 56, "ToolboxVertex is the toolbox pipeline's 56-byte vertex format");
static_assert(std::is_standard_layout_v<ToolboxVertex>);
static_assert(std::is_trivially_copyable_v<ToolboxVertex>);

}  // namespace sim_render::toolbox
