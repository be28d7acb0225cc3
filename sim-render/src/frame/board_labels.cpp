/*
 * Turns a frame's board labels into textured quads, rasterising and uploading only what is not
 * cached yet. Labels are first resolved to cache entries, then the entries get atlas slots, and
 * quads are written last, because emptying the shelves midway invalidates slots handed out
 * earlier.
 */
#include "frame/board_labels.h"

#include <bit>
#include <cmath>

#include "frame/overlay_pack.h"

namespace sim_render::frame::board_labels {

namespace {

namespace mesh = sim_render::label_atlas::mesh;

// A NaN opacity comes out as 1, since fmin returns its other argument.
float clamp_opacity(float opacity) { return std::fmax(std::fmin(opacity, 1.0f), 0.0f); }

}  // namespace

KeptLabel& BoardLabelCache::entry(const OverlayText& label, BoardLabelPacking& packing) {
  const float size = std::fmax(label.font_size, overlay_pack::kMinOverlayFontSize);
  // The key is the text followed by the size's four raw bytes; that fixed-length tail keeps
  // different pairs of text and size apart. Sizes below the minimum were raised first, so they
  // share one entry.
  key_.assign(label.text);
  const auto size_bits = std::bit_cast<uint32_t>(size);
  key_.append(reinterpret_cast<const char*>(&size_bits), sizeof(size_bits));
  if (const auto found = entries_.find(key_); found != entries_.end()) return found->second;
  KeptLabel kept;
  kept.raster = sim_render::labels::text::rasterize_label_crisp(label.text, size);
  ++packing.rasterized;
  return entries_.emplace(key_, std::move(kept)).first->second;
}

bool BoardLabelCache::ensure_placed(label_atlas::LabelAtlasCache& atlas, KeptLabel& kept) {
  if (kept.placed && kept.generation == atlas.kept_generation) return true;
  const RasterizedLabel& raster = kept.raster;
  const uint32_t gutter = atlas.gutter;
  // The slot includes a gutter on both sides: with a gutter of 2, a 30 x 12 raster takes 34 x 16.
  const std::optional<label_atlas::AtlasRect> slot =
      atlas.allocate_kept(raster.width + 2 * gutter, raster.height + 2 * gutter);
  kept.placed = false;
  if (!slot) return false;
  // The slot's gutter is clean: kept shelves are zeroed whenever they are emptied.
  atlas.write_texels(slot->x + gutter, slot->y + gutter, raster);
  kept.uv = atlas.uv_of(slot->x + gutter, slot->y + gutter, raster.width, raster.height);
  kept.generation = atlas.kept_generation;
  kept.placed = true;
  return true;
}

BoardLabelPacking BoardLabelCache::append_vertices(label_atlas::LabelAtlasCache& atlas,
                                                   std::span<const OverlayText> labels,
                                                   std::vector<mesh::LabelVertex>& vertices) {
  BoardLabelPacking packing;
  // Counts every label as if it were new, so repeats and cached texts can trigger the reset early.
  // It has to come before pointers into the map are taken; later insertions leave those valid.
  if (entries_.size() + labels.size() > kMaxEntries) {
    entries_.clear();
    atlas.clear_kept();
  }
  resolved_.assign(labels.size(), nullptr);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i].text.empty()) resolved_[i] = &entry(labels[i], packing);
  }
  const auto place_all = [&] {
    bool all = true;
    for (KeptLabel* kept : resolved_) {
      // Carries on after a failure, as a smaller label may still fit.
      if (kept != nullptr && !kept->raster.empty() && !ensure_placed(atlas, *kept)) all = false;
    }
    return all;
  };
  // Full shelves are emptied once and this frame's labels packed again from the bottom;
  // what still does not fit is left out.
  if (!place_all()) {
    atlas.clear_kept();
    packing.clipped = !place_all();
  }
  for (size_t i = 0; i < resolved_.size(); ++i) {
    const KeptLabel* kept = resolved_[i];
    if (kept == nullptr || !kept->placed || kept->generation != atlas.kept_generation) continue;
    mesh::push_label_quad(vertices, labels[i].x, labels[i].y, kept->raster, kept->uv, clamp_opacity(labels[i].opacity),
                          static_cast<uint32_t>(mesh::LabelStyle::Text), true);
  }
  return packing;
}

}  // namespace sim_render::frame::board_labels
