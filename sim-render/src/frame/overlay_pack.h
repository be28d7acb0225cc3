#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "label_atlas/mesh.h"
#include "sim_render/frame/overlay.h"
#include "sim_render/label_atlas/label_atlas.h"
#include "sim_render/labels/text.h"

// Overlay text (the lesson panel, the portrait notice): laid out, wrapped, aligned,
// rasterised and packed into the label atlas anew every frame.
namespace sim_render::frame::overlay_pack {

using sim_render::labels::text::RasterizedLabel;

// One placed overlay label: its raster, top-left corner, alpha in 0..1 and atlas uv.
struct OverlayRecord {
  RasterizedLabel label;
  float x = 0.0f;
  float y = 0.0f;
  float alpha = 0.0f;
  label_atlas::UvRect uv;
};

struct OverlayPacking {
  std::vector<OverlayRecord> records;
  // Some text did not fit the atlas and was left out.
  bool clipped = false;
};

using MeasureText = float (*)(std::string_view text, float size);
using RasterizeText = RasterizedLabel (*)(std::string_view text, float size);

// The text functions the layout uses; the embedded font's by default.
struct TextFunctions {
  RasterizeText rasterize = &sim_render::labels::text::rasterize_label_crisp;
  MeasureText measure = &sim_render::labels::text::measure_text_width;
};

// Smallest font size overlay text is laid out at, and line height per unit of size.
inline constexpr float kMinOverlayFontSize = 8.0f;
inline constexpr float kOverlayLineSpacing = 1.35f;

// The lines of a block's text at `size` for `available_width`. Without `wrap` the text is
// one line. With it, the lesson panel's rule (`sim_tutorial::types::wrap_to_width`).
std::vector<std::string> overlay_block_lines(std::string_view text, bool wrap, float size, float available_width,
                                             MeasureText measure);

// Top of the first of `line_count` lines of `line_height` in y0..y1.
float overlay_block_top(VerticalAlign align, float y0, float y1, size_t line_count, float line_height);

// Rasters of overlay text kept from frame to frame, so a panel that stays on screen is
// rasterised once rather than every frame. Keyed by text and size; emptied when it grows
// past kMaxEntries (a few screens' worth of panel lines).
class OverlayRasterCache {
 public:
  static constexpr size_t kMaxEntries = 256;
  const RasterizedLabel& raster(std::string_view text, float size, RasterizeText rasterize);
  size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<std::string, RasterizedLabel> entries_;
};

// Packs the items, then the blocks, into the atlas (group 9); text that does not fit is
// dropped and sets `clipped`. With `rasters`, block lines are rasterised through it.
OverlayPacking pack_overlay_text_atlas(label_atlas::LabelAtlasCache& atlas, std::span<const OverlayText> items,
                                       std::span<const OverlayTextBlock> blocks, const TextFunctions& text = {},
                                       OverlayRasterCache* rasters = nullptr);

// One quad per record at its corner and alpha, text style, without uv inset.
void append_overlay_label_vertices(std::vector<sim_render::label_atlas::mesh::LabelVertex>& vertices,
                                   std::span<const OverlayRecord> records);

}  // namespace sim_render::frame::overlay_pack
