#pragma once

#include <cstdint>

#include "sim_core/camera/camera.h"

namespace sim_render::grid {

// What the background and the visible-cell list depend on, quantised so that camera
// motion below 0.0001 world units or 0.001 zoom reuses them.
struct GridMeshKeys {
  int32_t key_pan_x = 0;
  int32_t key_pan_y = 0;
  int32_t key_zoom = 0;
  uint32_t key_width = 0;
  uint32_t key_height = 0;
  uint64_t key_board_revision = 0;

  friend constexpr bool operator==(const GridMeshKeys&, const GridMeshKeys&) = default;
};

// Keys of a camera and a width x height viewport (physical pixels) for a board revision.
GridMeshKeys grid_mesh_keys(const sim_core::camera::Camera& camera, float width, float height, uint64_t board_revision);

}  // namespace sim_render::grid
