#pragma once

#include <cstdint>

#include "gpu/handle.h"
#include "gpu/instance.h"
#include "gpu/uniforms.h"
#include "gpu/vertex_buffer_pool.h"
#include "gpu/webgpu_api.h"
#include "sim_core/expected.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::gpu {

// Vertex strides of the pipelines' single vertex buffers (f32 and u32 components, packed).
inline constexpr uint64_t kGridVertexStride = 24;     // pos 2 x f32, color 4 x f32
inline constexpr uint64_t kLabelVertexStride = 24;    // pos 2 x f32, uv 2 x f32, alpha f32, style u32
inline constexpr uint64_t kToolboxVertexStride = 56;  // pos, local, color, params, shape u32

// Width and height of the label atlas texture in texels.
inline constexpr uint32_t kLabelAtlasSize = 2048;

const WGPUVertexBufferLayout& grid_vertex_layout();
const WGPUVertexBufferLayout& label_vertex_layout();
const WGPUVertexBufferLayout& toolbox_vertex_layout();

// Board fills in world coordinates, multisampled into the scene target.
struct GridPipeline {
  Handle<WGPUShaderModule> shader;             // "grid_shader"
  Handle<WGPUBindGroupLayout> bind_layout;     // "grid_bind_layout"
  Handle<WGPUBuffer> view_uniform;             // "grid_view_uniform", 64 bytes
  Handle<WGPUBindGroup> bind_group;            // "grid_bind_group"
  Handle<WGPUPipelineLayout> pipeline_layout;  // "grid_pipeline_layout"
  Handle<WGPURenderPipeline> pipeline;         // "grid_fill_pipeline"
  VertexBufferPool fill_vertices{"grid_fill_vertices"};
  VertexBufferPool live_fill_vertices{"grid_live_fill_vertices"};
  VertexBufferPool hover_fill_vertices{"grid_hover_fill_vertices"};
  VertexBufferPool preview_fill_vertices{"grid_preview_fill_vertices"};
  VertexBufferPool selection_fill_vertices{"grid_selection_fill_vertices"};
  VertexBufferPool tutorial_fill_vertices{"grid_tutorial_fill_vertices"};
};

// Text and icon glyphs from the label atlas, in screen pixels.
struct LabelsPipeline {
  Handle<WGPUShaderModule> shader;    // "labels_shader"
  Handle<WGPUTexture> atlas_texture;  // "label_atlas", 2048 x 2048 Rgba8Unorm
  Handle<WGPUTextureView> atlas_view;
  Handle<WGPUSampler> sampler;                 // "label_sampler"
  Handle<WGPUBindGroupLayout> bind_layout;     // "labels_bind_layout"
  Handle<WGPUBindGroup> bind_group;            // "labels_bind_group"
  Handle<WGPUPipelineLayout> pipeline_layout;  // "labels_pipeline_layout"
  Handle<WGPURenderPipeline> pipeline;         // "labels_pipeline"
  VertexBufferPool vertices{"label_vertices"};
};

// Signed-distance toolbox shapes in screen pixels.
struct ToolboxPipeline {
  Handle<WGPUShaderModule> shader;             // "toolbox_shader"
  Handle<WGPUBindGroup> bind_group;            // "toolbox_bind_group", on the screen-space layout
  Handle<WGPUPipelineLayout> pipeline_layout;  // "toolbox_pipeline_layout"
  Handle<WGPURenderPipeline> pipeline;         // "toolbox_pipeline"
  VertexBufferPool vertices{"toolbox_vertices"};
};

// The grid, labels and toolbox pipelines with their vertex buffers and the atlas texture:
// GPU objects only. What the frame encoder keeps between frames lives with the frame code.
struct Pipelines {
  GridPipeline grid;
  LabelsPipeline labels;
  ToolboxPipeline toolbox;
};

namespace surface {

// Builds the bundle for a surface format and scene sample count. A shader that does not
// compile is ShaderCompilation; anything else the GPU interface refuses is PipelineCreation.
sim_core::Expected<Pipelines, RenderError> create_pipelines(const DeviceContext& context,
                                                            WGPUTextureFormat surface_format, uint32_t sample_count,
                                                            const ScreenSpaceUniforms& screen_space);

}  // namespace surface

}  // namespace sim_render::gpu
