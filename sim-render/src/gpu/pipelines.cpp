/*
 * Builds the grid, labels and toolbox pipelines together with the layouts, bind groups and
 * textures they draw with. For each of the three, create_pipelines first compiles the shader and
 * stores it in the bundle, then runs the matching create function inside a validation error scope,
 * because those functions read the stored shader and report nothing themselves. The grid owns its
 * uniform buffer, while labels and toolbox bind the screen uniform passed in, so the bundle
 * belongs with that particular ScreenSpaceUniforms. The first error ends the work, and the partly
 * filled bundle releases what it holds.
 */
#include "gpu/pipelines.h"

#include <array>

#include "gpu/bindings.h"
#include "gpu/error_scope.h"
#include "gpu/pipeline.h"
#include "gpu/shader_module.h"
#include "gpu/shader_sources.h"
#include "gpu/targets.h"

namespace sim_render::gpu {

namespace {

constexpr WGPUShaderStage kVertexAndFragment = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;

WGPUVertexAttribute attribute(WGPUVertexFormat format, uint64_t offset, uint32_t location) {
  WGPUVertexAttribute a{};
  a.format = format;
  a.offset = offset;
  a.shaderLocation = location;
  return a;
}

// The result keeps a pointer to the caller's array and copies nothing, so the array must outlive
// each use of the layout. The callers below pair it with static arrays for this reason; a local or
// temporary array would leave the pointer dangling.
template <size_t N>
WGPUVertexBufferLayout vertex_layout(uint64_t stride, const std::array<WGPUVertexAttribute, N>& attributes) {
  WGPUVertexBufferLayout layout{};
  layout.stepMode = WGPUVertexStepMode_Vertex;
  layout.arrayStride = stride;
  layout.attributeCount = N;
  layout.attributes = attributes.data();
  return layout;
}

sim_core::Unexpected<RenderError> pipeline_failure(const std::string& message) {
  return sim_core::Unexpected{RenderError{RenderErrorKind::PipelineCreation, message}};
}

// Needs grid.shader to be set already. The order follows the dependencies: the bind group needs
// the layout and the buffer, and the pipeline needs the pipeline layout made from that same bind
// layout.
void create_grid(const DeviceContext& context, uint32_t sample_count, GridPipeline& grid) {
  const WGPUDevice device = context.device;
  const WGPUBindGroupLayoutEntry layout_entry = uniform_layout_entry(0, kVertexAndFragment);
  grid.bind_layout = create_bind_group_layout(device, "grid_bind_layout", {&layout_entry, 1});
  grid.view_uniform = create_uniform_buffer(device, "grid_view_uniform", 64);
  const WGPUBindGroupEntry entry = buffer_entry(0, grid.view_uniform.get());
  grid.bind_group = create_bind_group(device, "grid_bind_group", grid.bind_layout.get(), {&entry, 1});
  grid.pipeline_layout = create_pipeline_layout(device, "grid_pipeline_layout", grid.bind_layout.get());
  // The colour format is fixed, not the surface format, because the grid is drawn into the
  // multisampled scene. The sample count must equal that of the attachment it draws to, or the GPU
  // interface rejects the draw.
  grid.pipeline = pipeline::create_render_pipeline(
      device, grid.pipeline_layout.get(), grid.shader.get(), "grid_fill_pipeline", &grid_vertex_layout(),
      WGPUTextureFormat_RGBA8Unorm, pipeline::kAlphaBlending, sample_count);
}

// Needs labels.shader to be set already. Labels have a bind layout of their own, since they add a
// texture and a sampler, but binding 0 is still the shared screen uniform buffer.
void create_labels(const DeviceContext& context, WGPUTextureFormat surface_format,
                   const ScreenSpaceUniforms& screen_space, LabelsPipeline& labels) {
  const WGPUDevice device = context.device;
  labels.atlas_texture =
      create_texture_2d(device, "label_atlas", kLabelAtlasSize, kLabelAtlasSize, WGPUTextureFormat_RGBA8Unorm,
                        WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding, 1);
  // One written texel makes the texture's contents defined before the first glyph lands.
  const std::array<uint8_t, 4> zero_texel{};
  const WGPUTexelCopyTextureInfo destination{labels.atlas_texture.get(), 0, {0, 0, 0}, WGPUTextureAspect_All};
  // Offset 0, 4 bytes per row, 1 row: exactly one RGBA8 texel of 4 x 1 byte, matching the 1 x 1 x
  // 1 extent below and the size of zero_texel.
  const WGPUTexelCopyBufferLayout data_layout{0, 4, 1};
  const WGPUExtent3D extent{1, 1, 1};
  wgpuQueueWriteTexture(context.queue, &destination, zero_texel.data(), zero_texel.size(), &data_layout, &extent);
  labels.atlas_view = create_default_view(labels.atlas_texture.get());
  labels.sampler = create_linear_clamp_sampler(device, "label_sampler");

  // The binding numbers 0, 1 and 2 must agree between these layout entries, the bind group entries
  // below and the declarations in the labels shader.
  const std::array<WGPUBindGroupLayoutEntry, 3> layout_entries{
      uniform_layout_entry(0, kVertexAndFragment),
      float_texture_layout_entry(1, WGPUShaderStage_Fragment),
      filtering_sampler_layout_entry(2, WGPUShaderStage_Fragment),
  };
  labels.bind_layout = create_bind_group_layout(device, "labels_bind_layout", layout_entries);
  const std::array<WGPUBindGroupEntry, 3> entries{
      buffer_entry(0, screen_space.screen_uniform.get()),
      texture_entry(1, labels.atlas_view.get()),
      sampler_entry(2, labels.sampler.get()),
  };
  labels.bind_group = create_bind_group(device, "labels_bind_group", labels.bind_layout.get(), entries);
  labels.pipeline_layout = create_pipeline_layout(device, "labels_pipeline_layout", labels.bind_layout.get());
  // Unlike the grid, this pipeline targets the surface format with one sample, so it cannot be
  // used in the multisampled scene pass, and it has to be rebuilt when the surface format changes.
  labels.pipeline =
      pipeline::create_render_pipeline(device, labels.pipeline_layout.get(), labels.shader.get(), "labels_pipeline",
                                       &label_vertex_layout(), surface_format, pipeline::kAlphaBlending, 1);
}

// Needs toolbox.shader to be set already. It creates no bind layout: the bind group and the
// pipeline layout both come from the screen-space one, which keeps them compatible.
void create_toolbox(const DeviceContext& context, WGPUTextureFormat surface_format,
                    const ScreenSpaceUniforms& screen_space, ToolboxPipeline& toolbox) {
  const WGPUDevice device = context.device;
  const WGPUBindGroupEntry entry = buffer_entry(0, screen_space.screen_uniform.get());
  toolbox.bind_group = create_bind_group(device, "toolbox_bind_group", screen_space.bind_layout.get(), {&entry, 1});
  toolbox.pipeline_layout = create_pipeline_layout(device, "toolbox_pipeline_layout", screen_space.bind_layout.get());
  toolbox.pipeline =
      pipeline::create_render_pipeline(device, toolbox.pipeline_layout.get(), toolbox.shader.get(), "toolbox_pipeline",
                                       &toolbox_vertex_layout(), surface_format, pipeline::kAlphaBlending, 1);
}

}  // namespace

// The statics are built on the first call, and C++ makes that initialisation thread-safe. The
// attribute array is declared before the layout that points to it. Offsets are in bytes: pos takes
// 0 to 7 and color 8 to 23, which fills the 24-byte stride.
const WGPUVertexBufferLayout& grid_vertex_layout() {
  static const std::array<WGPUVertexAttribute, 2> attributes{
      attribute(WGPUVertexFormat_Float32x2, 0, 0),  // pos
      attribute(WGPUVertexFormat_Float32x4, 8, 1),  // color
  };
  static const WGPUVertexBufferLayout layout = vertex_layout(kGridVertexStride, attributes);
  return layout;
}

// The offsets add up as 8 + 8 + 4 + 4 = 24, the full stride. Style is an integer attribute, so the
// shader input at location 3 has to be an unsigned integer too.
const WGPUVertexBufferLayout& label_vertex_layout() {
  static const std::array<WGPUVertexAttribute, 4> attributes{
      attribute(WGPUVertexFormat_Float32x2, 0, 0),  // pos
      attribute(WGPUVertexFormat_Float32x2, 8, 1),  // uv
      attribute(WGPUVertexFormat_Float32, 16, 2),   // alpha
      attribute(WGPUVertexFormat_Uint32, 20, 3),    // style
  };
  static const WGPUVertexBufferLayout layout = vertex_layout(kLabelVertexStride, attributes);
  return layout;
}

// The last attribute ends at byte 48 + 4 = 52 while the stride is 56, so the final four bytes of a
// vertex are not fetched. Code that fills the buffer must still advance by 56.
const WGPUVertexBufferLayout& toolbox_vertex_layout() {
  static const std::array<WGPUVertexAttribute, 5> attributes{
      attribute(WGPUVertexFormat_Float32x2, 0, 0),   // pos
      attribute(WGPUVertexFormat_Float32x2, 8, 1),   // local
      attribute(WGPUVertexFormat_Float32x4, 16, 2),  // color
      attribute(WGPUVertexFormat_Float32x4, 32, 3),  // params
      attribute(WGPUVertexFormat_Uint32, 48, 4),     // shape
  };
  static const WGPUVertexBufferLayout layout = vertex_layout(kToolboxVertexStride, attributes);
  return layout;
}

namespace surface {

sim_core::Expected<Pipelines, RenderError> create_pipelines(const DeviceContext& context,
                                                            WGPUTextureFormat surface_format, uint32_t sample_count,
                                                            const ScreenSpaceUniforms& screen_space) {
  Pipelines pipelines;

  // Compilation stays outside the error scope below, so a shader fault comes back as the error of
  // compile_shader and is not reported as a pipeline failure.
  auto grid_shader = compile_shader(context, "grid_shader", shaders::as_text(shaders::grid_wgsl()));
  if (!grid_shader) return sim_core::Unexpected{std::move(grid_shader).error()};
  pipelines.grid.shader = std::move(*grid_shader);
  {
    // Creation calls can return a non-null handle even when validation fails, so checking the
    // handles would not reveal an error. The scope has to open before the first creation call and
    // close after the last one.
    ErrorScope scope(context, WGPUErrorFilter_Validation);
    create_grid(context, sample_count, pipelines.grid);
    if (const std::optional<std::string> error = scope.close()) return pipeline_failure(*error);
  }

  auto labels_shader = compile_shader(context, "labels_shader", shaders::as_text(shaders::labels_wgsl()));
  if (!labels_shader) return sim_core::Unexpected{std::move(labels_shader).error()};
  pipelines.labels.shader = std::move(*labels_shader);
  {
    ErrorScope scope(context, WGPUErrorFilter_Validation);
    create_labels(context, surface_format, screen_space, pipelines.labels);
    if (const std::optional<std::string> error = scope.close()) return pipeline_failure(*error);
  }

  auto toolbox_shader = compile_shader(context, "toolbox_shader", shaders::as_text(shaders::toolbox_wgsl()));
  if (!toolbox_shader) return sim_core::Unexpected{std::move(toolbox_shader).error()};
  pipelines.toolbox.shader = std::move(*toolbox_shader);
  {
    ErrorScope scope(context, WGPUErrorFilter_Validation);
    create_toolbox(context, surface_format, screen_space, pipelines.toolbox);
    if (const std::optional<std::string> error = scope.close()) return pipeline_failure(*error);
  }
  // The eight vertex buffer pools start empty: their buffers come with the first upload.
  return pipelines;
}

}  // namespace surface

}  // namespace sim_render::gpu
