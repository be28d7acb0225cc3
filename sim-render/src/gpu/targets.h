#pragma once

#include <cstdint>

#include "gpu/handle.h"
#include "gpu/webgpu_api.h"

namespace sim_render::gpu {

// Multisample counts a colour format supports beyond the single sample every format has.
struct SampleCountSupport {
  bool x2 = false;
  bool x4 = false;
};

// 4 when 4x multisampling is supported, else 2 when 2x is, else 1. A software rasteriser
// always gets 1: on the CPU every extra sample is shaded, blended and resolved, and it
// cost a big board's overview a third of its frame rate.
uint32_t choose_scene_sample_count(SampleCountSupport support, bool software_rasterizer = false);

// What the adapter supports for Rgba8Unorm render attachments. webgpu.h has no per-format
// sample-count query: WebGPU guarantees 1x and 4x for Rgba8Unorm on every adapter, at the
// core and the compatibility level alike, and knows no 2x.
SampleCountSupport rgba8unorm_sample_counts(WGPUAdapter adapter);

// The multisampled colour target of the scene pass. With one sample there is no texture
// and the scene pass draws straight into the scene target.
struct MsaaTarget {
  Handle<WGPUTexture> texture;
  Handle<WGPUTextureView> view;
  WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm;
  uint32_t sample_count = 1;
  uint32_t width = 0;
  uint32_t height = 0;

  // Makes the target match the size (each side at least 1) and sample count, creating
  // "msaa_color" only when something changed.
  void resize(WGPUDevice device, uint32_t new_width, uint32_t new_height, uint32_t samples);
};

// The single-sample linear colour texture the scene pass resolves into and the screen
// effect samples.
struct SceneTarget {
  Handle<WGPUTexture> texture;
  Handle<WGPUTextureView> view;
  WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm;
  uint32_t width = 0;
  uint32_t height = 0;

  static SceneTarget create(WGPUDevice device, uint32_t width, uint32_t height);
};

// The texture a context without a window draws its frames into, readable by copies.
struct OffscreenTarget {
  Handle<WGPUTexture> texture;
  Handle<WGPUTextureView> view;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  uint32_t width = 0;
  uint32_t height = 0;

  static OffscreenTarget create(WGPUDevice device, uint32_t width, uint32_t height, WGPUTextureFormat format);
};

// A 2D texture of one layer and one mip level, and its default view.
Handle<WGPUTexture> create_texture_2d(WGPUDevice device, const char* label, uint32_t width, uint32_t height,
                                      WGPUTextureFormat format, WGPUTextureUsage usage, uint32_t sample_count);
Handle<WGPUTextureView> create_default_view(WGPUTexture texture);

}  // namespace sim_render::gpu
