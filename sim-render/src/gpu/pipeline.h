#pragma once

#include <cstdint>
#include <optional>

#include "gpu/handle.h"
#include "gpu/webgpu_api.h"

namespace sim_render::gpu::pipeline {

// colour = src * src.a + dst * (1 - src.a); alpha = src.a * 1 + dst.a * (1 - src.a).
inline constexpr WGPUBlendState kAlphaBlending{
    {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha},
    {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha},
};

// The one way the renderer makes a pipeline: entry points "vs_main" and "fs_main" of one
// module, triangle lists, counter-clockwise front faces, no culling, no depth or stencil,
// the sample count raised to at least 1 with every sample enabled, no alpha-to-coverage, and
// one colour target of `format` with `blend` (none: replace) writing all channels.
// Failures surface through the caller's error scope.
Handle<WGPURenderPipeline> create_render_pipeline(WGPUDevice device, WGPUPipelineLayout layout, WGPUShaderModule module,
                                                  const char* label, const WGPUVertexBufferLayout* vertex_layout,
                                                  WGPUTextureFormat format, std::optional<WGPUBlendState> blend,
                                                  uint32_t sample_count);

}  // namespace sim_render::gpu::pipeline
