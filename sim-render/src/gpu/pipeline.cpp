/*
 * Fills one render pipeline descriptor from a few varying arguments and fixed settings, then hands
 * it to the device. The descriptor points to other locals, so they all have to live until the
 * create call returns.
 */
#include "gpu/pipeline.h"

#include <algorithm>

namespace sim_render::gpu::pipeline {

Handle<WGPURenderPipeline> create_render_pipeline(WGPUDevice device, WGPUPipelineLayout layout, WGPUShaderModule module,
                                                  const char* label, const WGPUVertexBufferLayout* vertex_layout,
                                                  WGPUTextureFormat format, std::optional<WGPUBlendState> blend,
                                                  uint32_t sample_count) {
  WGPUColorTargetState target{};
  target.format = format;
  // Points into the by-value parameter, which lasts until this function returns. A null blend
  // makes the fragment output replace what is in the target.
  target.blend = blend ? &*blend : nullptr;
  target.writeMask = WGPUColorWriteMask_All;

  WGPUFragmentState fragment{};
  fragment.module = module;
  fragment.entryPoint = string_view("fs_main");
  fragment.constantCount = 0;
  fragment.targetCount = 1;
  fragment.targets = &target;

  WGPURenderPipelineDescriptor descriptor{};
  descriptor.label = string_view(label);
  descriptor.layout = layout;
  descriptor.vertex.module = module;
  descriptor.vertex.entryPoint = string_view("vs_main");
  descriptor.vertex.constantCount = 0;
  // A null layout gives a pipeline with no vertex buffer, for a vertex shader that needs no vertex
  // input; otherwise one buffer is bound in slot 0.
  descriptor.vertex.bufferCount = vertex_layout != nullptr ? 1 : 0;
  descriptor.vertex.buffers = vertex_layout;
  descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  descriptor.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
  descriptor.primitive.frontFace = WGPUFrontFace_CCW;
  descriptor.primitive.cullMode = WGPUCullMode_None;
  descriptor.primitive.unclippedDepth = 0;
  descriptor.depthStencil = nullptr;
  descriptor.multisample.count = std::max(sample_count, 1u);
  descriptor.multisample.mask = 0xFFFFFFFFu;
  descriptor.multisample.alphaToCoverageEnabled = 0;
  descriptor.fragment = &fragment;
  return Handle<WGPURenderPipeline>(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

}  // namespace sim_render::gpu::pipeline
