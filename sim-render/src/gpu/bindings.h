#pragma once

#include <cstdint>
#include <span>

#include "gpu/handle.h"
#include "gpu/webgpu_api.h"

namespace sim_render::gpu {

// Layout entries of the kinds the pipelines bind.
WGPUBindGroupLayoutEntry float_texture_layout_entry(uint32_t binding, WGPUShaderStage visibility);
WGPUBindGroupLayoutEntry filtering_sampler_layout_entry(uint32_t binding, WGPUShaderStage visibility);

// Bind group entries: a whole buffer, a sampler, a texture view.
WGPUBindGroupEntry buffer_entry(uint32_t binding, WGPUBuffer buffer);
WGPUBindGroupEntry sampler_entry(uint32_t binding, WGPUSampler sampler);
WGPUBindGroupEntry texture_entry(uint32_t binding, WGPUTextureView view);

Handle<WGPUBindGroupLayout> create_bind_group_layout(WGPUDevice device, const char* label,
                                                     std::span<const WGPUBindGroupLayoutEntry> entries);
Handle<WGPUBindGroup> create_bind_group(WGPUDevice device, const char* label, WGPUBindGroupLayout layout,
                                        std::span<const WGPUBindGroupEntry> entries);
// A pipeline layout of the one bind group layout every pipeline uses (group 0).
Handle<WGPUPipelineLayout> create_pipeline_layout(WGPUDevice device, const char* label,
                                                  WGPUBindGroupLayout bind_layout);

// Clamp to edge on all axes, linear magnification and minification, nearest mip
// selection, level of detail 0 to 32, no comparison, anisotropy 1.
Handle<WGPUSampler> create_linear_clamp_sampler(WGPUDevice device, const char* label);

}  // namespace sim_render::gpu
