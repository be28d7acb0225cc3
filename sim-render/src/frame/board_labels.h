#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "label_atlas/mesh.h"
#include "sim_render/frame/overlay.h"
#include "sim_render/label_atlas/label_atlas.h"
#include "sim_render/labels/text.h"

// Labels drawn on the board (the ports' names): each text at each size is rasterised once
// and kept on the atlas's kept shelves from frame to frame, so a frame of a thousand
// unchanged labels writes no texels and rasterises nothing.
namespace sim_render::frame::board_labels {

using sim_render::labels::text::RasterizedLabel;

struct KeptLabel {
  RasterizedLabel raster;
  // Where the raster sits, valid while the atlas's kept generation is `generation`.
  label_atlas::UvRect uv;
  uint64_t generation = 0;
  bool placed = false;
};

struct BoardLabelPacking {
  // Rasters made this call.
  uint32_t rasterized = 0;
  // Some label did not fit even on emptied kept shelves and was left out.
  bool clipped = false;
};

class BoardLabelCache {
 public:
  // Past this many texts (a few screens of distinct port names) the cache and the kept
  // shelves start again.
  static constexpr size_t kMaxEntries = 4096;

  // Puts every label's raster on the kept shelves (emptying them once when they fill up)
  // and appends one quad per label that found room, in list order.
  BoardLabelPacking append_vertices(label_atlas::LabelAtlasCache& atlas, std::span<const OverlayText> labels,
                                    std::vector<label_atlas::mesh::LabelVertex>& vertices);

  size_t size() const { return entries_.size(); }

 private:
  // The entry of this text at this size, rasterised on first use.
  KeptLabel& entry(const OverlayText& label, BoardLabelPacking& packing);
  // Whether the entry is on the kept shelves now; puts it there when it is not.
  static bool ensure_placed(label_atlas::LabelAtlasCache& atlas, KeptLabel& kept);

  std::unordered_map<std::string, KeptLabel> entries_;
  std::string key_;
  // This call's entries, in list order (null: left out).
  std::vector<KeptLabel*> resolved_;
};

}  // namespace sim_render::frame::board_labels
