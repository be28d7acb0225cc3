/*
 * Keeps one vertex buffer and reuses it across uploads, replacing it only when the data no longer
 * fits. Each upload writes from offset 0, so it overwrites the previous contents.
 */
#include "gpu/vertex_buffer_pool.h"

#include <bit>

#include "gpu/error_scope.h"

namespace sim_render::gpu {

// Rounds up to a power of two: 1000 becomes 1024, and 1024 stays. Slowly growing data therefore
// seldom forces a new buffer.
uint64_t vertex_buffer_capacity(uint64_t byte_size) { return std::bit_ceil(byte_size); }

sim_core::Expected<WGPUBuffer, RenderError> VertexBufferPool::upload(const DeviceContext& context, const void* data,
                                                                     uint64_t byte_size) {
  if (byte_size == 0) return WGPUBuffer{nullptr};
  if (!buffer || capacity < byte_size) {
    const uint64_t new_capacity = vertex_buffer_capacity(byte_size);
    WGPUBufferDescriptor descriptor{};
    descriptor.label = string_view(label);
    descriptor.usage = WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst;
    descriptor.size = new_capacity;
    descriptor.mappedAtCreation = 0;
    // Growth is rare, so waiting here for the verdict on the new buffer costs little.
    ErrorScope out_of_memory(context, WGPUErrorFilter_OutOfMemory);
    // Error scopes form a stack, so this inner one must be closed before the out-of-memory scope.
    ErrorScope validation(context, WGPUErrorFilter_Validation);
    Handle<WGPUBuffer> grown(wgpuDeviceCreateBuffer(context.device, &descriptor));
    const std::optional<std::string> invalid = validation.close();
    const std::optional<std::string> exhausted = out_of_memory.close();
    if (!grown || invalid || exhausted) {
      return sim_core::Unexpected{
          RenderError{RenderErrorKind::VertexUpload, label + ": " + invalid.value_or(exhausted.value_or(""))}};
    }
    // Reached only on success; after a failure the old buffer and capacity remain.
    buffer = std::move(grown);
    capacity = new_capacity;
  }
  wgpuQueueWriteBuffer(context.queue, buffer.get(), 0, data, static_cast<size_t>(byte_size));
  return buffer.get();
}

}  // namespace sim_render::gpu
