#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gpu/handle.h"
#include "gpu/instance.h"
#include "gpu/uniforms.h"
#include "gpu/vertex_buffer_pool.h"
#include "gpu/webgpu_api.h"
#include "labels/mesh.h"
#include "labels/pipeline_cache.h"
#include "sim_core/expected.h"
#include "sim_render/gpu/render_error.h"
#include "sim_render/label_atlas/label_atlas.h"

namespace sim_render::frame {
struct FrameMeshes;
}  // namespace sim_render::frame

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
  // The CPU copy of "label_atlas" (RGBA, 2048 x 2048 x 4 bytes), zeroed like the texture,
  // repacked every frame; only its dirty rectangle is uploaded.
  label_atlas::LabelAtlasCache atlas;
  // The heads-up rasters kept between frames.
  labels::pipeline::HudLabelCaches hud;
  // The frame's label vertex list and the upload's row buffer, reused from frame to frame.
  std::vector<labels::mesh::LabelVertex> vertex_list;
  std::vector<uint8_t> upload_staging;

  // The label under `key` in this frame's atlas: all zeros for the empty label, nullopt
  // when it does not fit.
  std::optional<label_atlas::AtlasLabel> ensure_atlas_label(uint64_t key, const labels::text::RasterizedLabel& label);
  std::optional<label_atlas::UvRect> ensure_indexed_slot_uv(label_atlas::LabelGroup group, uint16_t index,
                                                            const labels::text::RasterizedLabel& label,
                                                            label_atlas::LabelKind kind);
  // Overlay text lines: kind 1, group 9, the index's low 16 bits.
  std::optional<label_atlas::UvRect> ensure_icon_atlas_uv(uint32_t index, const labels::text::RasterizedLabel& label);
  // Writes the atlas's dirty rectangle to "label_atlas" and clears it.
  void flush_atlas_upload(WGPUQueue queue);
  // Into "label_vertices"; null for an empty list, VertexUpload when no buffer could be made.
  sim_core::Expected<WGPUBuffer, RenderError> upload_vertices(const DeviceContext& context,
                                                              std::span<const labels::mesh::LabelVertex> list);
};

// Signed-distance toolbox shapes in screen pixels.
struct ToolboxPipeline {
  Handle<WGPUShaderModule> shader;             // "toolbox_shader"
  Handle<WGPUBindGroup> bind_group;            // "toolbox_bind_group", on the screen-space layout
  Handle<WGPUPipelineLayout> pipeline_layout;  // "toolbox_pipeline_layout"
  Handle<WGPURenderPipeline> pipeline;         // "toolbox_pipeline"
  VertexBufferPool vertices{"toolbox_vertices"};
};

// Releases the frame encoder's meshes, whose type only the frame encoder needs to see.
struct FrameMeshesDeleter {
  void operator()(frame::FrameMeshes* meshes) const;
};

// The grid, labels and toolbox pipelines with their buffers and the label atlas.
struct Pipelines {
  GridPipeline grid;
  LabelsPipeline labels;
  ToolboxPipeline toolbox;
  // The CPU meshes behind the vertex buffers, with the grid mesh cache; made by the first
  // frame. A rebuilt bundle starts without them, so from an empty cache.
  std::unique_ptr<frame::FrameMeshes, FrameMeshesDeleter> frame_meshes;
};

namespace surface {

// Builds the bundle for a surface format and scene sample count. A shader that does not
// compile is ShaderCompilation; anything else the GPU interface refuses is PipelineCreation.
sim_core::Expected<Pipelines, RenderError> create_pipelines(const DeviceContext& context,
                                                            WGPUTextureFormat surface_format, uint32_t sample_count,
                                                            const ScreenSpaceUniforms& screen_space);

}  // namespace surface

}  // namespace sim_render::gpu

namespace sim_render::labels::pipeline {
using LabelsPipeline = gpu::LabelsPipeline;
}  // namespace sim_render::labels::pipeline
