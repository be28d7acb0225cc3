#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gpu/instance.h"
#include "gpu/vertex_buffer_pool.h"
#include "gpu/webgpu_api.h"
#include "sim_core/expected.h"
#include "sim_render/gpu/render_error.h"
#include "sim_render/grid/grid_vertex.h"

namespace sim_render::frame {

// A mesh's vertex count as the draw calls take it. The mesh builders stay far below
// 2^32 vertices; a count beyond it is a bug, and stops the process.
uint32_t vertex_count(size_t count);

// Uploads a board fill into its pool and returns its vertex count (0, and nothing
// uploaded, for an empty mesh); VertexUpload when the pool's buffer could not be made.
sim_core::Expected<uint32_t, gpu::RenderError> upload_overlay_fill(const gpu::DeviceContext& context,
                                                                   gpu::VertexBufferPool& pool,
                                                                   std::span<const grid::GridVertex> vertices);

namespace draw {

// Pipeline, bind group 0, the pool's whole buffer as vertex buffer 0, then vertices
// first .. first + count of one instance. Only for count > 0.
void draw_buffer_range(WGPURenderPassEncoder pass, WGPURenderPipeline pipeline, WGPUBindGroup bind_group,
                       const gpu::VertexBufferPool& pool, uint32_t first, uint32_t count);

// The whole mesh: vertices 0 .. count.
inline void draw_buffer(WGPURenderPassEncoder pass, WGPURenderPipeline pipeline, WGPUBindGroup bind_group,
                        const gpu::VertexBufferPool& pool, uint32_t count) {
  draw_buffer_range(pass, pipeline, bind_group, pool, 0, count);
}

}  // namespace draw

}  // namespace sim_render::frame
