#pragma once

#include <cstdint>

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

namespace sim_render::gpu {

// The GPU objects of a render context. Members are released in reverse order: pipelines
// and targets first, then queue, device, adapter, surface, instance, and last the window.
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
  ScreenEffectPipeline screen_effect;
  OffscreenTarget offscreen;  // the frame target without a window

  DeviceContext context() const { return DeviceContext{instance.get(), device.get(), queue.get()}; }
};

}  // namespace sim_render::gpu
