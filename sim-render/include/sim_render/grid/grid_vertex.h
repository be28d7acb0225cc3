#pragma once

#include <type_traits>
#include <vector>

namespace sim_render::grid {

// One vertex of the grid pipeline: a world-space position and a colour whose
// red, green and blue are sRGB-encoded (0..1), plus alpha.
struct GridVertex {
  float pos[2];
  float color[4];
};

static_assert(sizeof(GridVertex) == 24, "GridVertex is the grid pipeline's 24-byte vertex format");
static_assert(std::is_standard_layout_v<GridVertex>);
static_assert(std::is_trivially_copyable_v<GridVertex>);

// A mesh is three vertices per triangle, no index buffer.
using GridMesh = std::vector<GridVertex>;

}  // namespace sim_render::grid
