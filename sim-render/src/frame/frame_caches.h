#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "frame/board_labels.h"
#include "frame/hud_label_caches.h"
#include "frame/overlay_pack.h"
#include "gpu/instance.h"
#include "gpu/vertex_buffer_pool.h"
#include "gpu/webgpu_api.h"
#include "label_atlas/mesh.h"
#include "sim_core/expected.h"
#include "sim_render/frame/frame_meshes.h"
#include "sim_render/gpu/render_error.h"
#include "sim_render/label_atlas/label_atlas.h"
#include "sim_render/labels/text.h"

// What the frame encoder keeps on the processor from one frame to the next. The GPU
// objects these lists and texels are uploaded into belong to the pipelines; the caches
// are filled for one pipeline bundle and start empty with a new one.
namespace sim_render::frame {

// The heads-up pass's labels: the CPU copy of "label_atlas", the heads-up rasters, and
// the frame's vertex list with the atlas upload's row buffer.
struct LabelCaches {
  // RGBA, 2048 x 2048 x 4 bytes, zeroed like the texture; repacked every frame, and only
  // its dirty rectangle is uploaded.
  label_atlas::LabelAtlasCache atlas;
  HudLabelCaches hud;
  overlay_pack::OverlayRasterCache overlay_rasters;
  board_labels::BoardLabelCache board_labels;
  // Reused from frame to frame, so that steady frames do not allocate.
  std::vector<sim_render::label_atlas::mesh::LabelVertex> vertex_list;
  std::vector<uint8_t> upload_staging;
};

struct FrameCaches {
  // The CPU meshes behind the vertex buffers, with the grid mesh cache.
  FrameMeshes meshes;
  LabelCaches labels;
};

// The label under `key` in this frame's atlas: all zeros for the empty label, nullopt
// when it does not fit.
std::optional<label_atlas::AtlasLabel> ensure_atlas_label(label_atlas::LabelAtlasCache& atlas, uint64_t key,
                                                          const RasterizedLabel& label);
std::optional<label_atlas::UvRect> ensure_indexed_slot_uv(label_atlas::LabelAtlasCache& atlas,
                                                          label_atlas::LabelGroup group, uint16_t index,
                                                          const RasterizedLabel& label, label_atlas::LabelKind kind);
// Overlay text lines: kind 1, group 9, the index's low 16 bits.
std::optional<label_atlas::UvRect> ensure_icon_atlas_uv(label_atlas::LabelAtlasCache& atlas, uint32_t index,
                                                        const RasterizedLabel& label);

// Writes the atlas's dirty rectangle into `texture` ("label_atlas") and clears it. Without
// a queue or texture the rectangle is dropped all the same.
void flush_atlas_upload(LabelCaches& caches, WGPUQueue queue, WGPUTexture texture);

// The label vertices into `pool` ("label_vertices"): null for an empty list, VertexUpload
// when no buffer could be made.
sim_core::Expected<WGPUBuffer, gpu::RenderError> upload_vertices(
    const gpu::DeviceContext& context, gpu::VertexBufferPool& pool,
    std::span<const sim_render::label_atlas::mesh::LabelVertex> vertices);

}  // namespace sim_render::frame
