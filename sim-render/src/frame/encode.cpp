/*
 * Draws one frame: takes a target texture, brings the CPU meshes up to date, uploads them, then
 * records and submits three passes. The board goes into the scene target, the screen effect reads
 * that scene and writes the target texture, and the heads-up labels and toolbox are blended on
 * last. Window and offscreen frames share this path and differ in where the texture comes from and
 * whether it is presented. Uploads and label building come before any recording, so a failure
 * there returns with no pass submitted.
 */
#include "sim_render/frame/encode.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "frame/draw.h"
#include "frame/encode_frame.h"
#include "frame/grid_view_uniform.h"
#include "gpu/targets.h"
#include "sim_render/frame/frame_meshes.h"
#include "sim_render/frame/labels.h"

namespace sim_render::frame {

namespace {

using gpu::Handle;
using gpu::RenderContext;
using gpu::RenderError;
using gpu::RenderErrorKind;

// The board's backdrop (27, 38, 49)/255 in linear colour: the scene and the surface start
// from it.
constexpr WGPUColor kClearColor{0.010960094, 0.019382362, 0.030713445, 1.0};

sim_core::Unexpected<RenderError> failure(RenderErrorKind kind, std::string detail) {
  return sim_core::Unexpected{RenderError{kind, std::move(detail)}};
}

// Vertex counts of everything one frame draws; 0 means the draw is left out.
struct FrameDraws {
  uint32_t background = 0;
  uint32_t content = 0;
  uint32_t preview = 0;
  uint32_t selection = 0;
  uint32_t tutorial_highlights = 0;
  uint32_t hover = 0;
  uint32_t toolbox = 0;
  // Label vertices before `label_split` lie under the toolbox, the rest above it.
  uint32_t labels = 0;
  uint32_t label_split = 0;
};

// Uploads what the CPU work rebuilt and collects the draw counts. When an upload fails the
// cached mesh it carried is marked stale, so that the next frame builds and uploads it
// again instead of drawing a buffer that never received it.
std::optional<RenderError> upload_meshes(RenderContext::State& s, FrameMeshes& meshes, const PreparedFrame& prepared,
                                         FrameDraws& draws) {
  const gpu::DeviceContext context = s.context();
  gpu::GridPipeline& grid = s.pipelines.grid;

  // When the board is not drawn, both counts stay 0 and its cached meshes are left as they are.
  if (prepared.draw_board) {
    if (prepared.grid.background_rebuilt) {
      auto uploaded = upload_overlay_fill(context, grid.fill_vertices, meshes.grid.background);
      if (!uploaded) {
        meshes.grid.valid = false;
        return std::move(uploaded).error();
      }
    }
    if (prepared.grid.content_rebuilt) {
      auto uploaded = upload_overlay_fill(context, grid.live_fill_vertices, meshes.grid.content);
      if (!uploaded) {
        meshes.grid.content_valid = false;
        return std::move(uploaded).error();
      }
    }
    // Taken from the mesh sizes, not from an upload result: on a frame that rebuilt nothing there
    // is no upload, and the pool's buffer still holds these vertices from an earlier frame.
    draws.background = vertex_count(meshes.grid.background.size());
    draws.content = vertex_count(meshes.grid.content.size());
  }

  draws.toolbox = vertex_count(meshes.toolbox.size());
  if (draws.toolbox > 0) {
    auto uploaded =
        s.pipelines.toolbox.vertices.upload(context, std::span<const toolbox::ToolboxVertex>(meshes.toolbox));
    // The toolbox has no rebuilt flag here and is uploaded whenever it has vertices, so a failure
    // leaves no stale marker to set.
    if (!uploaded) return std::move(uploaded).error();
  }

  // The editor's fills are rebuilt every frame.
  const struct {
    // The members are references, so the loop below uploads into the real pools and writes
    // straight into `draws`.
    gpu::VertexBufferPool& pool;
    const grid::GridMesh& mesh;
    uint32_t& count;
  } fills[] = {
      {grid.preview_fill_vertices, meshes.preview, draws.preview},
      {grid.selection_fill_vertices, meshes.selection, draws.selection},
      {grid.tutorial_fill_vertices, meshes.tutorial_highlights, draws.tutorial_highlights},
      {grid.hover_fill_vertices, meshes.hover, draws.hover},
  };
  for (const auto& fill : fills) {
    auto uploaded = upload_overlay_fill(context, fill.pool, fill.mesh);
    if (!uploaded) return std::move(uploaded).error();
    // An empty mesh uploads nothing and yields 0, which keeps the pool's older vertices from being
    // drawn.
    fill.count = *uploaded;
  }
  return std::nullopt;
}

// One render pass on a single colour attachment.
Handle<WGPURenderPassEncoder> begin_pass(WGPUCommandEncoder encoder, const char* label, WGPUTextureView view,
                                         WGPUTextureView resolve_target, WGPULoadOp load) {
  WGPURenderPassColorAttachment attachment{};
  attachment.view = view;
  // WebGPU requires the undefined slice for any attachment view that is not 3D; a zero here would
  // fail validation.
  attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  attachment.resolveTarget = resolve_target;
  attachment.loadOp = load;
  attachment.storeOp = WGPUStoreOp_Store;
  // Takes effect only with the Clear load operation; a pass that loads its target ignores it.
  attachment.clearValue = kClearColor;
  WGPURenderPassDescriptor descriptor{};
  descriptor.label = gpu::string_view(label);
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &attachment;
  return Handle<WGPURenderPassEncoder>(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
}

// The board, multisampled and resolved into the scene target (or drawn straight into it
// with one sample), in drawing order from the background up.
void record_scene_pass(WGPUCommandEncoder encoder, const RenderContext::State& s, const FrameDraws& draws) {
  // The presence of a multisampled view decides the attachment. The grid pipeline's sample count
  // must agree with it, because WebGPU rejects a pipeline whose count differs from the pass's.
  const bool multisampled = static_cast<bool>(s.msaa.view);
  Handle<WGPURenderPassEncoder> pass =
      begin_pass(encoder, "scene_pass", multisampled ? s.msaa.view.get() : s.scene.view.get(),
                 multisampled ? s.scene.view.get() : nullptr, WGPULoadOp_Clear);
  const gpu::GridPipeline& grid = s.pipelines.grid;
  // Array order is paint order: a later layer covers an earlier one, so hover ends up on top.
  const std::pair<const gpu::VertexBufferPool*, uint32_t> layers[] = {
      {&grid.fill_vertices, draws.background},
      {&grid.live_fill_vertices, draws.content},
      {&grid.preview_fill_vertices, draws.preview},
      {&grid.selection_fill_vertices, draws.selection},
      {&grid.tutorial_fill_vertices, draws.tutorial_highlights},
      {&grid.hover_fill_vertices, draws.hover},
  };
  for (const auto& [pool, count] : layers) {
    // A zero count must not reach the draw helper. With every layer empty the pass still runs, and
    // its clear gives the screen effect a fresh backdrop instead of the previous frame's scene.
    if (count > 0) draw::draw_buffer(pass.get(), grid.pipeline.get(), grid.bind_group.get(), *pool, count);
  }
  // The pass has to be ended before the encoder can begin another one or be finished; releasing
  // the handle does not end it.
  wgpuRenderPassEncoderEnd(pass.get());
}

// The scene through the post-process shader onto the target, one full-screen triangle.
void record_screen_effect_pass(WGPUCommandEncoder encoder, const RenderContext::State& s, WGPUTextureView target) {
  Handle<WGPURenderPassEncoder> pass = begin_pass(encoder, "screen_effect_pass", target, nullptr, WGPULoadOp_Clear);
  wgpuRenderPassEncoderSetPipeline(pass.get(), s.screen_effect.pipeline.get());
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, s.screen_effect.bind_group.get(), 0, nullptr);
  // No vertex buffer is bound, so the shader has only the vertex index, 0 to 2, to place the
  // corners from.
  wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
}

// Heads-up shapes and text on top of the post-processed scene: the labels before the
// split (the board's labels and the camera coordinate label) under the toolbox, every
// other label above it.
void record_hud_pass(WGPUCommandEncoder encoder, const RenderContext::State& s, WGPUTextureView target,
                     const FrameDraws& draws) {
  // Load keeps the picture the screen effect pass has just written; clearing here would erase the
  // board.
  Handle<WGPURenderPassEncoder> pass = begin_pass(encoder, "hud_pass", target, nullptr, WGPULoadOp_Load);
  const gpu::LabelsPipeline& labels = s.pipelines.labels;
  const gpu::ToolboxPipeline& toolbox = s.pipelines.toolbox;
  // Bounds the split by the label count, so the unsigned subtraction below cannot wrap. With 120
  // vertices and a split of 48, vertices 0..47 go under the toolbox and the 72 from 48 on go over
  // it; a split of 130 becomes 120 and the second draw is left out.
  const uint32_t split = std::min(draws.label_split, draws.labels);
  if (split > 0) {
    draw::draw_buffer_range(pass.get(), labels.pipeline.get(), labels.bind_group.get(), labels.vertices, 0, split);
  }
  if (draws.toolbox > 0) {
    draw::draw_buffer(pass.get(), toolbox.pipeline.get(), toolbox.bind_group.get(), toolbox.vertices, draws.toolbox);
  }
  if (draws.labels > split) {
    draw::draw_buffer_range(pass.get(), labels.pipeline.get(), labels.bind_group.get(), labels.vertices, split,
                            draws.labels - split);
  }
  wgpuRenderPassEncoderEnd(pass.get());
}

}  // namespace

FrameCaches& frame_caches(RenderContext::State& s) {
  // Made on first use and kept in the render state, so cached meshes and labels carry over from
  // frame to frame.
  if (!s.frame_caches) s.frame_caches.reset(new FrameCaches());
  return *s.frame_caches;
}

FrameMeshes& frame_meshes(RenderContext::State& s) { return frame_caches(s).meshes; }

AcquireVerdict classify_acquisition(WGPUSurfaceGetCurrentTextureStatus status) {
  switch (status) {
    case WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal: return AcquireVerdict::Draw;
    case WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal: return AcquireVerdict::DrawSuboptimal;
    case WGPUSurfaceGetCurrentTextureStatus_Timeout: return AcquireVerdict::Skip;
    // Every remaining status, an outdated surface included, counts as lost and surfaces as a
    // SurfaceLost error.
    default: return AcquireVerdict::Lost;
  }
}

// Draws into a texture the caller owns and keeps alive for the call. `present` affects only the
// final step; the rest is the same for a window and an offscreen target.
sim_core::Expected<FrameOutcome, RenderError> encode_acquired(RenderContext::State& s, const FrameInput& input,
                                                              WGPUSurfaceGetCurrentTextureStatus status,
                                                              WGPUTexture texture, bool present) {
  const AcquireVerdict verdict = classify_acquisition(status);
  // Tested before the null check, so a timeout, which may come without a texture, is a skipped
  // frame and not an error.
  if (verdict == AcquireVerdict::Skip) return FrameOutcome::Skipped;
  if (verdict == AcquireVerdict::Lost || texture == nullptr) {
    return failure(RenderErrorKind::SurfaceLost, "surface texture status " + std::to_string(static_cast<int>(status)));
  }

  Handle<WGPUTextureView> target = gpu::create_default_view(texture);
  // The size comes from the texture itself, not from the input, and is at least 1 so that later
  // divisions by it stay finite.
  const float width = static_cast<float>(std::max(wgpuTextureGetWidth(texture), 1u));
  const float height = static_cast<float>(std::max(wgpuTextureGetHeight(texture), 1u));
  const gpu::DeviceContext context = s.context();
  s.screen_space.write(context.queue, width, height);

  FrameCaches& caches = frame_caches(s);
  FrameMeshes& meshes = caches.meshes;
  const PreparedFrame prepared = prepare_frame_meshes(meshes, input, width, height);
  write_grid_view_uniform(context.queue, s.pipelines.grid.view_uniform.get(), input.scene.camera, width, height);
  FrameDraws draws;
  // Must follow mesh preparation, whose rebuilt flags tell it what to upload, and precede
  // recording, which needs the counts it fills in.
  if (std::optional<RenderError> error = upload_meshes(s, meshes, prepared, draws)) {
    return sim_core::Unexpected{std::move(*error)};
  }
  // The heads-up text: only the overlay's in an overlay-only frame.
  auto built = input.overlay_only
                   ? labels::build_overlay_only_labels(caches.labels, s.pipelines.labels, context, input.overlay)
                   : labels::build_frame_labels(caches.labels, s.pipelines.labels, context, input, width, height);
  if (!built) return sim_core::Unexpected{std::move(built).error()};
  draws.labels = built->vertex_count;
  draws.label_split = built->split;

  WGPUCommandEncoderDescriptor encoder_descriptor{};
  encoder_descriptor.label = gpu::string_view("frame_encoder");
  Handle<WGPUCommandEncoder> encoder(wgpuDeviceCreateCommandEncoder(context.device, &encoder_descriptor));
  // The order is a data dependency: the effect reads the scene this pass writes, and the heads-up
  // pass loads what the effect wrote.
  record_scene_pass(encoder.get(), s, draws);
  record_screen_effect_pass(encoder.get(), s, target.get());
  record_hud_pass(encoder.get(), s, target.get(), draws);
  Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer submitted = commands.get();
  wgpuQueueSubmit(context.queue, 1, &submitted);
  // Presenting comes after the submit, since the surface texture is handed over with whatever work
  // has been queued for it.
  if (present && s.surface) wgpuSurfacePresent(s.surface.get());
  // A suboptimal surface still gets its full frame; the outcome only passes the condition on to
  // the caller. An offscreen frame also reports Presented, although nothing was presented.
  return verdict == AcquireVerdict::DrawSuboptimal ? FrameOutcome::PresentedSuboptimal : FrameOutcome::Presented;
}

sim_core::Expected<FrameOutcome, RenderError> encode_and_submit(RenderContext& context, const FrameInput& input) {
  RenderContext::State& s = context.state();
  // A context without a surface falls back to its offscreen target, so callers can use this one
  // entry point for both.
  if (!s.surface) return encode_and_submit_headless(context, input);
  WGPUSurfaceTexture acquired{};
  wgpuSurfaceGetCurrentTexture(s.surface.get(), &acquired);
  // Released on every way out; unpresented when the frame failed.
  Handle<WGPUTexture> texture(acquired.texture);
  return encode_acquired(s, input, acquired.status, texture.get(), true);
}

sim_core::Expected<FrameOutcome, RenderError> encode_and_submit_headless(RenderContext& context,
                                                                         const FrameInput& input) {
  RenderContext::State& s = context.state();
  if (!s.offscreen.texture) return failure(RenderErrorKind::SurfaceLost, "no offscreen target");
  // There is nothing to acquire, so a successful status is passed in; the verdict is then always
  // Draw, and Skipped cannot be returned from here.
  return encode_acquired(s, input, WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal, s.offscreen.texture.get(), false);
}

}  // namespace sim_render::frame
