/*
 * Turns overlay text into placed label records and then into quads. Free items keep the position
 * they came with, while a block is split into lines that are stacked and aligned inside its box.
 * Packing has to run first, because it finds the atlas uv the quads are built from. A text the
 * atlas cannot take sets the clipped flag and the loops go on, so later texts still get their
 * chance.
 */
#include "frame/overlay_pack.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "frame/frame_caches.h"
#include "sim_core/text_fit.h"

namespace sim_render::frame::overlay_pack {

namespace {

// fmin and fmax drop a NaN operand, so a NaN opacity comes out as 1.
float clamp_opacity(float opacity) { return std::fmax(std::fmin(opacity, 1.0f), 0.0f); }

}  // namespace

std::vector<std::string> overlay_block_lines(std::string_view text, bool wrap, float size, float available_width,
                                             MeasureText measure) {
  if (!wrap) return {std::string(text)};
  // The lesson panel's layout wraps with the same rule: the lines it counts are these.
  return sim_core::text_fit::wrap_to_width(text, size, available_width, measure);
}

float overlay_block_top(VerticalAlign align, float y0, float y1, size_t line_count, float line_height) {
  // With y0 100, y1 200 and two lines of 27 the total is 54: Middle starts at 123, Bottom at 146.
  // Text taller than the box starts above y0 in both cases.
  const float total = static_cast<float>(line_count) * line_height;
  switch (align) {
    case VerticalAlign::Middle: return y0 + (y1 - y0 - total) / 2.0f;
    case VerticalAlign::Bottom: return y1 - total;
    case VerticalAlign::Top: break;
  }
  return y0;
}

// The reference lasts until a later call empties the map, so callers copy what they keep. The
// rasterize function is not part of the key: one cache must stay with one function.
const RasterizedLabel& OverlayRasterCache::raster(std::string_view text, float size, RasterizeText rasterize) {
  std::string key(text);
  // The key ends in the four raw bytes of the size, so text and size cannot run into each other.
  const auto size_bits = std::bit_cast<uint32_t>(size);
  key.append(reinterpret_cast<const char*>(&size_bits), sizeof(size_bits));
  if (const auto found = entries_.find(key); found != entries_.end()) return found->second;
  if (entries_.size() >= kMaxEntries) entries_.clear();
  return entries_.emplace(std::move(key), rasterize(text, size)).first->second;
}

OverlayPacking pack_overlay_text_atlas(label_atlas::LabelAtlasCache& atlas, std::span<const OverlayText> items,
                                       std::span<const OverlayTextBlock> blocks, const TextFunctions& text,
                                       OverlayRasterCache* rasters) {
  OverlayPacking out;
  for (size_t i = 0; i < items.size(); ++i) {
    const OverlayText& item = items[i];
    if (item.text.empty()) continue;
    RasterizedLabel label = text.rasterize(item.text, std::fmax(item.font_size, kMinOverlayFontSize));
    if (label.empty()) continue;
    const auto uv = ensure_icon_atlas_uv(atlas, static_cast<uint32_t>(std::min<size_t>(i, 65535)), label);
    if (!uv) {
      out.clipped = true;
      continue;
    }
    out.records.push_back({std::move(label), item.x, item.y, clamp_opacity(item.opacity), *uv});
  }
  for (const OverlayTextBlock& block : blocks) {
    const float m = std::fmax(block.font_size, kMinOverlayFontSize);
    const float o = kOverlayLineSpacing * m;
    // A box narrower than 8, or an inverted one, still gives the wrapping a positive width;
    // alignment below uses the real edges.
    const float available = std::fmax(block.x1 - block.x0, 8.0f);
    const std::vector<std::string> lines = overlay_block_lines(block.text, wraps(block), m, available, text.measure);
    const float top = overlay_block_top(vertical_align(block), block.y0, block.y1, lines.size(), o);
    for (size_t k = 0; k < lines.size(); ++k) {
      // A blank line draws nothing, but k still counts it, so the lines below keep their distance.
      if (lines[k].empty()) continue;
      // This copies a cached raster, so moving the label into the record later leaves the cache
      // entry intact.
      RasterizedLabel label =
          rasters != nullptr ? rasters->raster(lines[k], m, text.rasterize) : text.rasterize(lines[k], m);
      if (label.empty()) continue;
      const uint64_t index = (uint64_t{k} + 31u * block.ordering_id) % 65536u;
      const auto uv = ensure_icon_atlas_uv(atlas, static_cast<uint32_t>(index), label);
      if (!uv) {
        out.clipped = true;
        continue;
      }
      // A raster 80 pixels wide at scale 2 takes up 40 units of layout.
      const float q = std::fmax(label.scale, 1.0f);
      const float w = static_cast<float>(label.width) / q;
      const float h = static_cast<float>(label.height) / q;
      float x = block.x0;
      const HorizontalAlign align = horizontal_align(block);
      if (align == HorizontalAlign::Centre) x = block.x0 + (block.x1 - block.x0 - w) / 2.0f;
      if (align == HorizontalAlign::Right) x = block.x1 - w;
      // Centres the raster in its line slot: height 21 in a slot of 27 moves down by 3, and a
      // taller one starts at the slot's top.
      const float y = top + static_cast<float>(k) * o + std::fmax(o - h, 0.0f) / 2.0f;
      out.records.push_back({std::move(label), x, y, clamp_opacity(block.opacity), *uv});
    }
  }
  return out;
}

void append_overlay_label_vertices(std::vector<sim_render::label_atlas::mesh::LabelVertex>& vertices,
                                   std::span<const OverlayRecord> records) {
  for (const OverlayRecord& record : records) {
    sim_render::label_atlas::mesh::push_label_quad(
        vertices, record.x, record.y, record.label, record.uv, record.alpha,
        static_cast<uint32_t>(sim_render::label_atlas::mesh::LabelStyle::Text), false);
  }
}

}  // namespace sim_render::frame::overlay_pack
