/*
 * Narrows mesh sizes to 32-bit draw counts, moves board fills into vertex pools and records the
 * draws that read those pools, with the count from the upload step deciding what is drawn.
 */
#include "frame/draw.h"

#include <limits>
#include <string>

#include "sim_core/fatal.h"

namespace sim_render::frame {

uint32_t vertex_count(size_t count) {
  if (count > std::numeric_limits<uint32_t>::max()) {
    sim_core::fatal("mesh vertex count must fit in u32: " + std::to_string(count));
  }
  return static_cast<uint32_t>(count);
}

sim_core::Expected<uint32_t, gpu::RenderError> upload_overlay_fill(const gpu::DeviceContext& context,
                                                                   gpu::VertexBufferPool& pool,
                                                                   std::span<const grid::GridVertex> vertices) {
  const uint32_t count = vertex_count(vertices.size());
  // An empty mesh leaves the pool as it was, so it may still hold older vertices; the caller has
  // to skip the draw on 0.
  if (count == 0) return uint32_t{0};
  auto uploaded = pool.upload(context, vertices);
  if (!uploaded) return sim_core::Unexpected{std::move(uploaded).error()};
  return count;
}

namespace draw {

void draw_buffer_range(WGPURenderPassEncoder pass, WGPURenderPipeline pipeline, WGPUBindGroup bind_group,
                       const gpu::VertexBufferPool& pool, uint32_t first, uint32_t count) {
  wgpuRenderPassEncoderSetPipeline(pass, pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group, 0, nullptr);
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, pool.buffer.get(), 0, WGPU_WHOLE_SIZE);
  // The buffer is bound whole and the range is picked here: first 6 with count 12 draws vertices 6
  // to 17.
  wgpuRenderPassEncoderDraw(pass, count, 1, first, 0);
}

}  // namespace draw

}  // namespace sim_render::frame
