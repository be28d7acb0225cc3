#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "sim_render/labels/text.h"

// The processor-side copy of the "label_atlas" texture: every frame the heads-up labels
// are packed into it again from the top-left corner, shelf by shelf, and only the
// rectangle that changed is uploaded. Labels kept from frame to frame (the board's port
// labels, up to a thousand of them) have their own shelves from the bottom up, so that a
// steady frame writes none of their texels.
namespace sim_render::label_atlas {

using labels::text::RasterizedLabel;

inline constexpr uint32_t kAtlasSize = 2048;
inline constexpr uint32_t kAtlasGutter = 2;

// A rectangle of texels.
struct AtlasRect {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t w = 0;
  uint32_t h = 0;
  friend constexpr bool operator==(const AtlasRect&, const AtlasRect&) = default;
};

// Texture coordinates (left, top, right, bottom) in 0..1.
struct UvRect {
  float u0 = 0.0f;
  float v0 = 0.0f;
  float u1 = 0.0f;
  float v1 = 0.0f;
  constexpr bool empty() const { return !(u1 > u0) || !(v1 > v0); }
  friend constexpr bool operator==(const UvRect&, const UvRect&) = default;
};

// Which heads-up element a label belongs to; the group keeps their keys apart.
enum class LabelGroup : uint16_t {
  CoordinateLabel = 1,
  Tooltip = 2,
  SlotIcons = 3,
  HistoryIcons = 4,
  SelectionActionIcons = 5,
  ModePickerIcons = 6,
  MetalPickerIcons = 7,
  SettingsLabels = 8,
  OverlayText = 9,
};

enum class LabelKind : uint16_t {
  Text = 1,
  Icon = 2,
};

// Bits 48..63 kind, 32..47 min(max(width, height), 65535), 16..31 index, 0..15 group.
uint64_t label_key(LabelKind kind, uint32_t width, uint32_t height, uint16_t index, LabelGroup group);

// SipHash-1-3 with both keys 0 over width (u32 LE), height (u32 LE), the scale's bit
// pattern (u32 LE), the pixel byte count (u64 LE) and the pixel bytes.
uint64_t label_digest(const RasterizedLabel& label);

struct SlotEntry {
  // Includes the gutter.
  AtlasRect outer;
  uint32_t inner_x = 0;
  uint32_t inner_y = 0;
  uint32_t label_width = 0;
  uint32_t label_height = 0;
  uint64_t slot_id = 0;
  uint64_t digest = 0;
};

// Where a label sits in the atlas. The empty label gives all zeros.
struct AtlasLabel {
  AtlasRect inner;
  UvRect uv;
  uint64_t slot_id = 0;
};

struct LabelAtlasCache {
  // width x height x 4 bytes, RGBA.
  std::vector<uint8_t> pixels;
  std::unordered_map<uint64_t, SlotEntry> slots;
  // Still to be uploaded; the whole atlas at first.
  std::optional<AtlasRect> dirty;
  uint32_t width = kAtlasSize;
  uint32_t height = kAtlasSize;
  uint32_t gutter = kAtlasGutter;
  uint32_t cursor_x = 0;
  uint32_t cursor_y = 0;
  uint32_t row_height = 0;
  uint64_t slot_counter = 0;
  // The kept shelves: rows kept_top..height; the topmost shelf starts at kept_top, is
  // kept_shelf_height tall and filled up to kept_shelf_x. The frame's shelves stop above
  // kept_top.
  uint32_t kept_top = 0;
  uint32_t kept_shelf_x = 0;
  uint32_t kept_shelf_height = 0;
  // Grows whenever the kept shelves are emptied; a kept slot of an older generation is gone.
  uint64_t kept_generation = 0;

  // A zeroed atlas (2048 x 2048 unless told), wholly dirty.
  explicit LabelAtlasCache(uint32_t atlas_width = kAtlasSize, uint32_t atlas_height = kAtlasSize);

  // Forgets the slot map and restarts packing at the top-left corner; texels and the
  // dirty rectangle stay.
  void begin_frame();
  // A slot of outer size w x h on the current shelf or a new one below; nullopt when it
  // does not fit.
  std::optional<SlotEntry> allocate_slot(uint32_t outer_width, uint32_t outer_height, uint32_t label_width,
                                         uint32_t label_height, uint64_t digest);
  // Zeroes the part of the rectangle inside the atlas and marks it dirty.
  void clear_rect(const AtlasRect& rect);
  // Grows the dirty rectangle to cover `rect` (clipped to the atlas).
  void mark_dirty(const AtlasRect& rect);
  // Zeroes every texel and marks the whole atlas dirty (the refill after an overflow); the
  // kept shelves go with it.
  void clear_all();

  // A kept slot of outer size w x h, on the topmost kept shelf or a new one above it, clear
  // of this frame's shelves; nullopt when it does not fit. Lasts until the kept shelves
  // are emptied (kept_generation grows).
  std::optional<AtlasRect> allocate_kept(uint32_t outer_width, uint32_t outer_height);
  // Zeroes the kept shelves and forgets them.
  void clear_kept();
  // Copies the label's texels with their top-left corner at (x, y) (texels of zero alpha
  // written as zeros, texels outside the atlas skipped) and marks them dirty.
  void write_texels(uint32_t x, uint32_t y, const RasterizedLabel& label);
  // The uv rectangle of a label of this size with its top-left texel at (x, y).
  UvRect uv_of(uint32_t x, uint32_t y, uint32_t label_width, uint32_t label_height) const;

  // Puts the label under `key` for this frame: reuses the slot when size and content
  // match (nothing written), rewrites in place when only the content changed, else
  // allocates. nullopt when it does not fit; all zeros for the empty label.
  std::optional<AtlasLabel> ensure_label(uint64_t key, const RasterizedLabel& label);
};

// The key of a label of `kind`, index and group, sized from the label itself.
uint64_t indexed_label_key(LabelGroup group, uint16_t index, const RasterizedLabel& label, LabelKind kind);

}  // namespace sim_render::label_atlas
