/*
 * Small builders for the WebGPU objects that connect textures, samplers and buffers to shaders.
 * Layout entries declare what a binding slot accepts and bind group entries fill that slot, so the
 * two must agree in binding number and kind. The create functions wrap the resulting object in an
 * owning handle. Descriptors start zeroed, so a field not set here keeps the zero value.
 */
#include "gpu/bindings.h"

namespace sim_render::gpu {

// The kind of a layout entry is given by the one sub-structure that is filled in; the zeroed
// others mean "not used". Float is the filterable sample type, as the filtering sampler entry
// below requires of textures sampled through it.
WGPUBindGroupLayoutEntry float_texture_layout_entry(uint32_t binding, WGPUShaderStage visibility) {
  WGPUBindGroupLayoutEntry entry{};
  entry.binding = binding;
  entry.visibility = visibility;
  entry.texture.sampleType = WGPUTextureSampleType_Float;
  entry.texture.viewDimension = WGPUTextureViewDimension_2D;
  entry.texture.multisampled = 0;
  return entry;
}

WGPUBindGroupLayoutEntry filtering_sampler_layout_entry(uint32_t binding, WGPUShaderStage visibility) {
  WGPUBindGroupLayoutEntry entry{};
  entry.binding = binding;
  entry.visibility = visibility;
  entry.sampler.type = WGPUSamplerBindingType_Filtering;
  return entry;
}

WGPUBindGroupEntry buffer_entry(uint32_t binding, WGPUBuffer buffer) {
  WGPUBindGroupEntry entry{};
  entry.binding = binding;
  entry.buffer = buffer;
  entry.offset = 0;
  // Binds from offset 0 to the end of the buffer, so the entry needs no change when the buffer's
  // size does.
  entry.size = WGPU_WHOLE_SIZE;
  return entry;
}

WGPUBindGroupEntry sampler_entry(uint32_t binding, WGPUSampler sampler) {
  WGPUBindGroupEntry entry{};
  entry.binding = binding;
  entry.sampler = sampler;
  // Offset and size apply to buffers only; for a sampler or a texture view this value has no
  // effect.
  entry.size = WGPU_WHOLE_SIZE;
  return entry;
}

WGPUBindGroupEntry texture_entry(uint32_t binding, WGPUTextureView view) {
  WGPUBindGroupEntry entry{};
  entry.binding = binding;
  entry.textureView = view;
  entry.size = WGPU_WHOLE_SIZE;
  return entry;
}

Handle<WGPUBindGroupLayout> create_bind_group_layout(WGPUDevice device, const char* label,
                                                     std::span<const WGPUBindGroupLayoutEntry> entries) {
  WGPUBindGroupLayoutDescriptor descriptor{};
  descriptor.label = string_view(label);
  // The descriptor only borrows the entries and the label, which need to stay alive just for the
  // create call.
  descriptor.entryCount = entries.size();
  descriptor.entries = entries.data();
  return Handle<WGPUBindGroupLayout>(wgpuDeviceCreateBindGroupLayout(device, &descriptor));
}

Handle<WGPUBindGroup> create_bind_group(WGPUDevice device, const char* label, WGPUBindGroupLayout layout,
                                        std::span<const WGPUBindGroupEntry> entries) {
  WGPUBindGroupDescriptor descriptor{};
  descriptor.label = string_view(label);
  // The entries must match this layout slot by slot; WebGPU reports a mismatch as a validation
  // error on the device, not through a return code here.
  descriptor.layout = layout;
  descriptor.entryCount = entries.size();
  descriptor.entries = entries.data();
  return Handle<WGPUBindGroup>(wgpuDeviceCreateBindGroup(device, &descriptor));
}

Handle<WGPUPipelineLayout> create_pipeline_layout(WGPUDevice device, const char* label,
                                                  WGPUBindGroupLayout bind_layout) {
  WGPUPipelineLayoutDescriptor descriptor{};
  descriptor.label = string_view(label);
  descriptor.bindGroupLayoutCount = 1;
  // Points at the parameter itself, a one-element array that lasts for the call. Being the first
  // and only layout, it is group 0 in the shaders, and a second group would need a real array and
  // a higher count.
  descriptor.bindGroupLayouts = &bind_layout;
  descriptor.immediateSize = 0;
  return Handle<WGPUPipelineLayout>(wgpuDeviceCreatePipelineLayout(device, &descriptor));
}

Handle<WGPUSampler> create_linear_clamp_sampler(WGPUDevice device, const char* label) {
  WGPUSamplerDescriptor descriptor{};
  descriptor.label = string_view(label);
  descriptor.addressModeU = WGPUAddressMode_ClampToEdge;
  descriptor.addressModeV = WGPUAddressMode_ClampToEdge;
  descriptor.addressModeW = WGPUAddressMode_ClampToEdge;
  descriptor.magFilter = WGPUFilterMode_Linear;
  descriptor.minFilter = WGPUFilterMode_Linear;
  descriptor.mipmapFilter = WGPUMipmapFilterMode_Nearest;
  descriptor.lodMinClamp = 0.0f;
  // The zero left by the initialiser would pin sampling to the base level, so the upper bound has
  // to be set. With nearest mip selection one level is read at a time, without blending between
  // two.
  descriptor.lodMaxClamp = 32.0f;
  // No comparison makes this an ordinary sampler, as a filtering layout entry expects; a
  // comparison sampler would need a different binding type.
  descriptor.compare = WGPUCompareFunction_Undefined;
  descriptor.maxAnisotropy = 1;
  return Handle<WGPUSampler>(wgpuDeviceCreateSampler(device, &descriptor));
}

}  // namespace sim_render::gpu
