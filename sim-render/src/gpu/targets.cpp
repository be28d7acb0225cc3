/*
 * Chooses the scene's sample count and creates the colour textures a frame is drawn into. Scene
 * and offscreen targets are built whole by their factories, while the multisampled one is resized
 * in place and keeps its texture when nothing changed. All three raise each side to at least 1
 * first, since WebGPU rejects a texture with a zero side, and then share the same two helpers for
 * texture and view.
 */
#include "gpu/targets.h"

#include <algorithm>

namespace sim_render::gpu {

uint32_t choose_scene_sample_count(SampleCountSupport support, bool software_rasterizer) {
  // Tested first so that it overrides 4x support, which rgba8unorm_sample_counts reports for every
  // adapter.
  if (software_rasterizer) return 1;
  if (support.x4) return 4;
  if (support.x2) return 2;
  return 1;
}

SampleCountSupport rgba8unorm_sample_counts(WGPUAdapter) { return SampleCountSupport{.x2 = false, .x4 = true}; }

Handle<WGPUTexture> create_texture_2d(WGPUDevice device, const char* label, uint32_t width, uint32_t height,
                                      WGPUTextureFormat format, WGPUTextureUsage usage, uint32_t sample_count) {
  WGPUTextureDescriptor descriptor{};
  descriptor.label = string_view(label);
  descriptor.usage = usage;
  descriptor.dimension = WGPUTextureDimension_2D;
  descriptor.size = WGPUExtent3D{width, height, 1};
  descriptor.format = format;
  descriptor.mipLevelCount = 1;
  descriptor.sampleCount = sample_count;
  // With no extra view formats, a view can only use the texture's own format or an aspect of it.
  descriptor.viewFormatCount = 0;
  descriptor.viewFormats = nullptr;
  return Handle<WGPUTexture>(wgpuDeviceCreateTexture(device, &descriptor));
}

Handle<WGPUTextureView> create_default_view(WGPUTexture texture) {
  return Handle<WGPUTextureView>(wgpuTextureCreateView(texture, nullptr));
}

void MsaaTarget::resize(WGPUDevice device, uint32_t new_width, uint32_t new_height, uint32_t samples) {
  new_width = std::max(new_width, 1u);
  new_height = std::max(new_height, 1u);
  // Counts 0 and 1 both drop the texture and store 1, so a later call with 4 fails the match below
  // and creates it again.
  if (samples < 2) {
    view.reset();
    texture.reset();
    sample_count = 1;
    width = new_width;
    height = new_height;
    return;
  }
  // The view is tested too, so matching numbers alone never pass for a usable target.
  if (sample_count == samples && format == WGPUTextureFormat_RGBA8Unorm && width == new_width && height == new_height &&
      view) {
    return;
  }
  Handle<WGPUTexture> new_texture =
      create_texture_2d(device, "msaa_color", new_width, new_height, WGPUTextureFormat_RGBA8Unorm,
                        WGPUTextureUsage_RenderAttachment, samples);
  Handle<WGPUTextureView> new_view = create_default_view(new_texture.get());
  view = std::move(new_view);
  texture = std::move(new_texture);
  format = WGPUTextureFormat_RGBA8Unorm;
  sample_count = samples;
  width = new_width;
  height = new_height;
}

SceneTarget SceneTarget::create(WGPUDevice device, uint32_t width, uint32_t height) {
  SceneTarget scene;
  scene.width = std::max(width, 1u);
  scene.height = std::max(height, 1u);
  scene.format = WGPUTextureFormat_RGBA8Unorm;
  // TextureBinding lets the screen effect sample this texture; its bind group must be rebuilt
  // whenever a new scene target replaces this one.
  scene.texture = create_texture_2d(device, "scene_color", scene.width, scene.height, scene.format,
                                    WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment, 1);
  scene.view = create_default_view(scene.texture.get());
  return scene;
}

OffscreenTarget OffscreenTarget::create(WGPUDevice device, uint32_t width, uint32_t height, WGPUTextureFormat format) {
  OffscreenTarget target;
  target.width = std::max(width, 1u);
  target.height = std::max(height, 1u);
  target.format = format;
  // One sample is required here, as WebGPU cannot copy a multisampled texture to a buffer.
  target.texture = create_texture_2d(
      device, "offscreen_color", target.width, target.height, format,
      WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc | WGPUTextureUsage_TextureBinding, 1);
  target.view = create_default_view(target.texture.get());
  return target;
}

}  // namespace sim_render::gpu
