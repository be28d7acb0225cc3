#pragma once

#include <cstdint>
#include <memory>

#include "gpu/adapter.h"
#include "gpu/handle.h"
#include "gpu/instance.h"
#include "gpu/pipelines.h"
#include "gpu/screen_effect.h"
#include "gpu/surface.h"
#include "gpu/targets.h"
#include "gpu/uniforms.h"
#include "gpu/webgpu_api.h"
#include "sim_render/gpu/native_window.h"
#include "sim_render/gpu/render_context.h"

namespace sim_render::frame {
struct FrameCaches;
}  // namespace sim_render::frame

namespace sim_render::gpu {

// Releases the frame encoder's caches, whose type only the frame code needs to see.
struct FrameCachesDeleter {
  void operator()(frame::FrameCaches* caches) const;
};

// The GPU objects of a render context, and beside its pipelines the frame encoder's caches.
// Members are released in reverse order: pipelines and targets first, then queue, device,
// adapter, surface, instance, and last the window.
struct RenderContext::State {
  NativeWindow window;  // its owner keeps the window alive as long as the surface
  Handle<WGPUInstance> instance;
  Handle<WGPUSurface> surface;  // absent without a window
  Handle<WGPUAdapter> adapter;
  adapter::AdapterDescription adapter_description;
  Handle<WGPUDevice> device;
  Handle<WGPUQueue> queue;
  SurfaceConfig config;
  uint32_t sample_count = 1;
  MsaaTarget msaa;
  SceneTarget scene;
  ScreenSpaceUniforms screen_space;
  Pipelines pipelines;
  // What the frame encoder keeps between frames for these pipelines (CPU meshes with the
  // grid mesh cache, the label atlas copy, the heads-up rasters); made by the first frame.
  std::unique_ptr<frame::FrameCaches, FrameCachesDeleter> frame_caches;
  ScreenEffectPipeline screen_effect;
  OffscreenTarget offscreen;  // the frame target without a window

  DeviceContext context() const { return DeviceContext{instance.get(), device.get(), queue.get()}; }
  // Puts a new bundle in place of the pipelines. The frame caches were filled for the old
  // bundle's buffers and atlas texture, so the new one starts from empty caches.
  void replace_pipelines(Pipelines replacement);
};

}  // namespace sim_render::gpu
