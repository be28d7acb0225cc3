#include "sim_render/grid/mesh_cache_keys.h"

#include <cmath>
#include <limits>

#include "sim_render/grid/visible_cells.h"

namespace sim_render::grid {

namespace {

// Float to integer with saturation at the type's limits and NaN as 0, so that no camera
// state, however odd, makes the conversion undefined.
template <typename Int>
Int saturating_cast(float v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<float>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (v >= static_cast<float>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

}  // namespace

GridMeshKeys grid_mesh_keys(const sim_core::camera::Camera& camera, float width, float height,
                            uint64_t board_revision) {
  GridMeshKeys keys;
  keys.key_pan_x = saturating_cast<int32_t>(std::round(camera.centre.x / 0.0001f));
  keys.key_pan_y = saturating_cast<int32_t>(std::round(camera.centre.y / 0.0001f));
  keys.key_zoom = saturating_cast<int32_t>(std::round(camera.zoom / 0.001f));
  keys.key_width = saturating_cast<uint32_t>(width * kCullViewportScale);
  keys.key_height = saturating_cast<uint32_t>(height * kCullViewportScale);
  keys.key_board_revision = board_revision;
  return keys;
}

}  // namespace sim_render::grid
