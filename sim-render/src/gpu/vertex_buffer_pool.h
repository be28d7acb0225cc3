#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "gpu/handle.h"
#include "gpu/instance.h"
#include "gpu/webgpu_api.h"
#include "sim_core/expected.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::gpu {

// Capacity of a vertex buffer for `byte_size` bytes: the next power of two, so that a mesh
// growing a little each frame does not allocate each frame.
uint64_t vertex_buffer_capacity(uint64_t byte_size);

// One growable GPU vertex buffer, reused from frame to frame; it grows and never shrinks.
struct VertexBufferPool {
  std::string label;
  Handle<WGPUBuffer> buffer;
  uint64_t capacity = 0;

  VertexBufferPool() = default;
  explicit VertexBufferPool(std::string pool_label) : label(std::move(pool_label)) {}

  // Writes `byte_size` bytes (whole vertices of 4-byte components) at offset 0, first
  // replacing the buffer by a larger one when it is too small. Returns the buffer to draw
  // from, or null when there is nothing to draw; VertexUpload when no buffer could be made.
  sim_core::Expected<WGPUBuffer, RenderError> upload(const DeviceContext& context, const void* data,
                                                     uint64_t byte_size);

  template <typename Vertex>
  sim_core::Expected<WGPUBuffer, RenderError> upload(const DeviceContext& context, std::span<const Vertex> vertices) {
    return upload(context, vertices.data(), vertices.size_bytes());
  }
};

}  // namespace sim_render::gpu
