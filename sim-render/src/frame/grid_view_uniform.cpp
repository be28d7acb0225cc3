/*
 * Queues the camera's grid view matrix into a uniform buffer.
 */
#include "frame/grid_view_uniform.h"

#include <array>

#include "sim_render/frame/grid_view.h"

namespace sim_render::frame {

void write_grid_view_uniform(WGPUQueue queue, WGPUBuffer buffer, const sim_core::camera::Camera& camera, float width,
                             float height) {
  const std::array<float, 16> matrix = grid_view_matrix(camera, width, height);
  // The queue copies the bytes during the call, so the local array may go out of scope.
  wgpuQueueWriteBuffer(queue, buffer, 0, matrix.data(), sizeof(matrix));
}

}  // namespace sim_render::frame
