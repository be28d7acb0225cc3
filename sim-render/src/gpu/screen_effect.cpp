/*
 * Builds the pass that samples the scene texture and writes it to the surface format. Creation
 * compiles the shader first, then makes sampler, layouts, bind group and pipeline under one
 * validation scope, and hands the bundle out only if that scope stays empty. The bind group can
 * later be rebuilt alone, because it is the one object tied to a particular scene view.
 */
#include "gpu/screen_effect.h"

#include <array>

#include "gpu/bindings.h"
#include "gpu/error_scope.h"
#include "gpu/pipeline.h"
#include "gpu/shader_module.h"
#include "gpu/shader_sources.h"

namespace sim_render::gpu {

sim_core::Expected<ScreenEffectPipeline, RenderError> ScreenEffectPipeline::create(
    const DeviceContext& context, WGPUTextureFormat surface_format, WGPUTextureView scene_view,
    const ScreenSpaceUniforms& screen_space) {
  ScreenEffectPipeline effect;
  auto shader = compile_shader(context, "screen_effect_shader", shaders::as_text(shaders::screen_effect_wgsl()));
  if (!shader) return sim_core::Unexpected{std::move(shader).error()};
  effect.shader = std::move(*shader);

  // WebGPU reports a bad descriptor through the error scope, not through a null handle, so the
  // scope has to open before the first object and close after the last.
  ErrorScope scope(context, WGPUErrorFilter_Validation);
  const WGPUDevice device = context.device;
  effect.sampler = create_linear_clamp_sampler(device, "screen_effect_sampler");
  const std::array<WGPUBindGroupLayoutEntry, 3> layout_entries{
      float_texture_layout_entry(0, WGPUShaderStage_Fragment),
      filtering_sampler_layout_entry(1, WGPUShaderStage_Fragment),
      uniform_layout_entry(2, WGPUShaderStage_Fragment),
  };
  effect.bind_layout = create_bind_group_layout(device, "screen_effect_bind_layout", layout_entries);
  effect.rebuild_bind_group(device, scene_view, screen_space);
  effect.pipeline_layout = create_pipeline_layout(device, "screen_effect_pipeline_layout", effect.bind_layout.get());
  effect.pipeline =
      pipeline::create_render_pipeline(device, effect.pipeline_layout.get(), effect.shader.get(),
                                       "screen_effect_pipeline", nullptr, surface_format, std::nullopt, 1);
  if (const std::optional<std::string> error = scope.close()) {
    return sim_core::Unexpected{RenderError{RenderErrorKind::PipelineCreation, *error}};
  }
  return effect;
}

// Reuses the sampler and bind layout made by create, so both must exist first. The entries'
// binding numbers 0, 1 and 2 must match the layout entries there.
void ScreenEffectPipeline::rebuild_bind_group(WGPUDevice device, WGPUTextureView scene_view,
                                              const ScreenSpaceUniforms& screen_space) {
  const std::array<WGPUBindGroupEntry, 3> entries{
      texture_entry(0, scene_view),
      sampler_entry(1, sampler.get()),
      buffer_entry(2, screen_space.display_uniform.get()),
  };
  bind_group = create_bind_group(device, "screen_effect_bind_group", bind_layout.get(), entries);
}

}  // namespace sim_render::gpu
