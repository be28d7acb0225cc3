#pragma once

#include <cstdint>

#include "sim_core/expected.h"
#include "sim_render/frame/frame_input.h"
#include "sim_render/frame/overlay.h"
#include "sim_render/gpu/render_error.h"

namespace sim_render::gpu {
struct LabelsPipeline;
struct DeviceContext;
}  // namespace sim_render::gpu

namespace sim_render::frame {
struct LabelCaches;
}  // namespace sim_render::frame

// The heads-up pass's labels of one frame: the cached heads-up rasters and the overlay
// text packed into the label atlas, the dirty part of the atlas uploaded, and the label
// vertex list built into "label_vertices".
namespace sim_render::frame::labels {

struct FrameLabels {
  // Vertices in the caches' vertex list (and "label_vertices").
  uint32_t vertex_count = 0;
  // Vertices before the split (the board's labels and the camera coordinate label) are
  // drawn under the toolbox.
  uint32_t split = 0;
  // Something did not fit even after clearing and refilling the atlas.
  bool clipped = false;
  // Heads-up rasters made this frame; 0 while nothing they show has changed.
  uint32_t rasterized = 0;
};

// The CPU part of a normal frame for a width x height window: refresh the heads-up raster
// caches, fill the atlas (once more after a clear when something did not fit), and build
// the caches' vertex list. Nothing reaches the GPU.
FrameLabels assemble_frame_labels(LabelCaches& caches, const FrameInput& input, float width, float height);

// The CPU part of an overlay-only frame: only the overlay text, no split.
FrameLabels assemble_overlay_only_labels(LabelCaches& caches, const Overlay& overlay);

// assemble_frame_labels, then the upload of the atlas's dirty rectangle into the
// pipeline's atlas texture and of the vertices into its vertex buffer. VertexUpload when
// the vertex buffer could not be made.
sim_core::Expected<FrameLabels, gpu::RenderError> build_frame_labels(LabelCaches& caches, gpu::LabelsPipeline& pipeline,
                                                                     const gpu::DeviceContext& context,
                                                                     const FrameInput& input, float width,
                                                                     float height);

sim_core::Expected<FrameLabels, gpu::RenderError> build_overlay_only_labels(LabelCaches& caches,
                                                                            gpu::LabelsPipeline& pipeline,
                                                                            const gpu::DeviceContext& context,
                                                                            const Overlay& overlay);

// Whether the once-per-process "label atlas clipped" warning has been logged.
bool atlas_clip_warned();

}  // namespace sim_render::frame::labels
