#pragma once

#include "gpu/handle.h"
#include "gpu/instance.h"
#include "gpu/uniforms.h"
#include "gpu/webgpu_api.h"
#include "sim_core/expected.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::gpu {

// The full-screen pass that copies the scene texture to the surface through the
// post-process shader; three vertices, no vertex buffer.
struct ScreenEffectPipeline {
  Handle<WGPUShaderModule> shader;             // "screen_effect_shader"
  Handle<WGPUSampler> sampler;                 // "screen_effect_sampler"
  Handle<WGPUBindGroupLayout> bind_layout;     // "screen_effect_bind_layout"
  Handle<WGPUBindGroup> bind_group;            // "screen_effect_bind_group"
  Handle<WGPUPipelineLayout> pipeline_layout;  // "screen_effect_pipeline_layout"
  Handle<WGPURenderPipeline> pipeline;         // "screen_effect_pipeline"

  static sim_core::Expected<ScreenEffectPipeline, RenderError> create(const DeviceContext& context,
                                                                      WGPUTextureFormat surface_format,
                                                                      WGPUTextureView scene_view,
                                                                      const ScreenSpaceUniforms& screen_space);

  // Points the bind group at a new scene view (after the scene target was replaced).
  void rebuild_bind_group(WGPUDevice device, WGPUTextureView scene_view, const ScreenSpaceUniforms& screen_space);
};

}  // namespace sim_render::gpu
