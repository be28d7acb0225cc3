/*
 * Passes label rasters to the atlas and the atlas to the GPU. The ensure functions place a label
 * and narrow the result to its UvRect, and flush_atlas_upload packs the changed rectangle into a
 * staging buffer and queues it as one texture write. A frame's labels must be placed before its
 * flush, since the flush consumes the dirty rectangle.
 */
#include "frame/frame_caches.h"

#include <algorithm>

#include "gpu/render_context_state.h"

namespace sim_render::frame {

using label_atlas::AtlasLabel;
using label_atlas::LabelAtlasCache;
using label_atlas::LabelGroup;
using label_atlas::LabelKind;
using label_atlas::UvRect;

std::optional<AtlasLabel> ensure_atlas_label(LabelAtlasCache& atlas, uint64_t key, const RasterizedLabel& label) {
  return atlas.ensure_label(key, label);
}

std::optional<UvRect> ensure_indexed_slot_uv(LabelAtlasCache& atlas, LabelGroup group, uint16_t index,
                                             const RasterizedLabel& label, LabelKind kind) {
  const std::optional<AtlasLabel> placed =
      ensure_atlas_label(atlas, label_atlas::indexed_label_key(group, index, label, kind), label);
  if (!placed) return std::nullopt;
  return placed->uv;
}

std::optional<UvRect> ensure_icon_atlas_uv(LabelAtlasCache& atlas, uint32_t index, const RasterizedLabel& label) {
  // Index 65536 passes on the same slot index as 0.
  return ensure_indexed_slot_uv(atlas, LabelGroup::OverlayText, static_cast<uint16_t>(index & 0xffffu), label,
                                LabelKind::Text);
}

void flush_atlas_upload(LabelCaches& caches, WGPUQueue queue, WGPUTexture texture) {
  const LabelAtlasCache& atlas = caches.atlas;
  const std::optional<label_atlas::AtlasRect> rect = atlas.dirty;
  // Reset after the copy above and before the early return, so no path leaves an old rectangle
  // behind.
  caches.atlas.dirty.reset();
  if (!rect || rect->w == 0 || rect->h == 0 || queue == nullptr || texture == nullptr) return;
  const size_t row_bytes = size_t{rect->w} * 4;
  std::vector<uint8_t>& staging = caches.upload_staging;
  staging.resize(row_bytes * rect->h);
  for (uint32_t row = 0; row < rect->h; ++row) {
    // Texel offset times 4 bytes: with a 2048-wide atlas and a rectangle at x 5, y 2, row 0 starts
    // at (2 * 2048 + 5) * 4 = 16404.
    const uint8_t* src = atlas.pixels.data() + ((size_t{rect->y} + row) * atlas.width + rect->x) * 4;
    std::copy(src, src + row_bytes, staging.data() + row_bytes * row);
  }
  const WGPUTexelCopyTextureInfo destination{texture, 0, {rect->x, rect->y, 0}, WGPUTextureAspect_All};
  // Staging rows lie back to back, so the stride is row_bytes itself; queue writes do not need the
  // 256-byte row alignment of buffer-to-texture copies.
  const WGPUTexelCopyBufferLayout layout{0, static_cast<uint32_t>(row_bytes), rect->h};
  const WGPUExtent3D extent{rect->w, rect->h, 1};
  wgpuQueueWriteTexture(queue, &destination, staging.data(), staging.size(), &layout, &extent);
}

sim_core::Expected<WGPUBuffer, gpu::RenderError> upload_vertices(
    const gpu::DeviceContext& context, gpu::VertexBufferPool& pool,
    std::span<const sim_render::label_atlas::mesh::LabelVertex> vertices) {
  return pool.upload(context, vertices);
}

}  // namespace sim_render::frame

namespace sim_render::gpu {

// Needs the complete FrameCaches type, because deleting through an incomplete one would not run
// its destructor.
void FrameCachesDeleter::operator()(frame::FrameCaches* caches) const { delete caches; }

}  // namespace sim_render::gpu
