#pragma once

#include "gpu/webgpu_api.h"
#include "sim_core/camera/camera.h"

namespace sim_render::frame {

// Writes the 64-byte grid view matrix (grid_view_matrix) into "grid_view_uniform".
void write_grid_view_uniform(WGPUQueue queue, WGPUBuffer buffer, const sim_core::camera::Camera& camera, float width,
                             float height);

}  // namespace sim_render::frame
