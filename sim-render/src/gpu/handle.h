/*
 * Pairs the GPU handle types with their release calls and builds a move-only owner on top. The raw
 * type picks the overload at compile time; the destructor, move assignment and reset() all end in
 * that one call, so an owned reference is given back once. What get() returns is borrowed: it must
 * not be released by the caller or wrapped in a second Handle.
 */
#pragma once

#include <string_view>
#include <utility>

#include "gpu/webgpu_api.h"

namespace sim_render::gpu {

// These overloads must stand above Handle. The raw types belong to the global namespace, so
// argument-dependent lookup from the template would not find overloads declared further down in
// this one.
inline void release_handle(WGPUInstance h) { wgpuInstanceRelease(h); }
inline void release_handle(WGPUAdapter h) { wgpuAdapterRelease(h); }
inline void release_handle(WGPUDevice h) { wgpuDeviceRelease(h); }
inline void release_handle(WGPUQueue h) { wgpuQueueRelease(h); }
inline void release_handle(WGPUSurface h) { wgpuSurfaceRelease(h); }
inline void release_handle(WGPUBuffer h) { wgpuBufferRelease(h); }
inline void release_handle(WGPUTexture h) { wgpuTextureRelease(h); }
inline void release_handle(WGPUTextureView h) { wgpuTextureViewRelease(h); }
inline void release_handle(WGPUSampler h) { wgpuSamplerRelease(h); }
inline void release_handle(WGPUBindGroupLayout h) { wgpuBindGroupLayoutRelease(h); }
inline void release_handle(WGPUBindGroup h) { wgpuBindGroupRelease(h); }
inline void release_handle(WGPUPipelineLayout h) { wgpuPipelineLayoutRelease(h); }
inline void release_handle(WGPUShaderModule h) { wgpuShaderModuleRelease(h); }
inline void release_handle(WGPURenderPipeline h) { wgpuRenderPipelineRelease(h); }
inline void release_handle(WGPUCommandEncoder h) { wgpuCommandEncoderRelease(h); }
inline void release_handle(WGPUCommandBuffer h) { wgpuCommandBufferRelease(h); }
inline void release_handle(WGPURenderPassEncoder h) { wgpuRenderPassEncoderRelease(h); }

// Sole owner of one reference to a GPU object; releases it when dropped. Empty means
// "absent" (an optional object, or one whose creation failed).
template <typename Raw>
class Handle {
 public:
  Handle() = default;
  explicit Handle(Raw raw) : raw_(raw) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    // Without this check a self-move would release the object and leave the handle empty.
    if (this != &other) {
      reset();
      raw_ = std::exchange(other.raw_, nullptr);
    }
    return *this;
  }
  ~Handle() { reset(); }

  Raw get() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  void reset() {
    // The member is cleared before the release call, so a repeated reset() finds null and does
    // nothing.
    if (raw_ != nullptr) release_handle(std::exchange(raw_, nullptr));
  }

 private:
  Raw raw_ = nullptr;
};

// A label or source text for the GPU interface, which takes explicit lengths.
inline WGPUStringView string_view(std::string_view text) { return WGPUStringView{text.data(), text.size()}; }

}  // namespace sim_render::gpu
