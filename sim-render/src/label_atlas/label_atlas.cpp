/*
 * Packs label bitmaps into one CPU-side image and tracks the part that needs uploading. Frame
 * slots fill shelves from the top down and are forgotten by begin_frame; kept slots fill shelves
 * from the bottom up and last until clear_kept or clear_all. `kept_top` is the border between the
 * two. ensure_label looks up a key, allocates a frame slot if needed and rewrites its texels when
 * the digest differs, while `dirty` gathers the changes in a single rectangle.
 */
#include "sim_render/label_atlas/label_atlas.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sim_render/label_atlas/siphash.h"

namespace sim_render::label_atlas {

// From the top bits down: kind, larger side, index and group, 16 bits each. The cap at 65535 stops
// a larger side from spilling into the kind. Labels of 30 x 20 and 30 x 10 can share a key, so
// ensure_label compares exact sizes as well.
uint64_t label_key(LabelKind kind, uint32_t width, uint32_t height, uint16_t index, LabelGroup group) {
  const uint64_t size = std::min<uint32_t>(std::max(width, height), 65535);
  return (uint64_t{static_cast<uint16_t>(kind)} << 48) | (size << 32) | (uint64_t{index} << 16) |
         uint64_t{static_cast<uint16_t>(group)};
}

uint64_t indexed_label_key(LabelGroup group, uint16_t index, const RasterizedLabel& label, LabelKind kind) {
  return label_key(kind, label.width, label.height, index, group);
}

// ensure_label takes a changed digest as the sign to rewrite a slot whose size is unchanged.
uint64_t label_digest(const RasterizedLabel& label) {
  SipHasher13 hasher(0, 0);
  hasher.write_u32_le(label.width);
  hasher.write_u32_le(label.height);
  hasher.write_u32_le(std::bit_cast<uint32_t>(label.scale));
  hasher.write_u64_le(label.pixels.size());
  hasher.write(label.pixels);
  return hasher.finish();
}

LabelAtlasCache::LabelAtlasCache(uint32_t atlas_width, uint32_t atlas_height)
    : pixels(size_t{atlas_width} * atlas_height * 4, 0),
      dirty(AtlasRect{0, 0, atlas_width, atlas_height}),
      width(atlas_width),
      height(atlas_height),
      kept_top(atlas_height) {}

// Leaves the old texels in `pixels`; the kept shelves and slot_counter also carry on.
void LabelAtlasCache::begin_frame() {
  cursor_x = 0;
  cursor_y = 0;
  row_height = 0;
  slots.clear();
}

std::optional<SlotEntry> LabelAtlasCache::allocate_slot(uint32_t outer_width, uint32_t outer_height,
                                                        uint32_t label_width, uint32_t label_height, uint64_t digest) {
  if (outer_width > width || outer_height > height) return std::nullopt;
  // In a 100-wide atlas with cursor_x = 80, a 30-wide slot would end at 110, so it starts a new
  // shelf. The 64-bit sum cannot wrap.
  if (uint64_t{cursor_x} + outer_width > width) {
    // The new shelf stays even when the slot then does not fit below.
    cursor_y += row_height;
    cursor_x = 0;
    row_height = 0;
  }
  if (uint64_t{cursor_y} + outer_height > kept_top) return std::nullopt;
  SlotEntry slot;
  slot.outer = {cursor_x, cursor_y, outer_width, outer_height};
  slot.inner_x = cursor_x + gutter;
  slot.inner_y = cursor_y + gutter;
  slot.label_width = label_width;
  slot.label_height = label_height;
  slot.digest = digest;
  cursor_x += outer_width;
  row_height = std::max(row_height, outer_height);
  slot.slot_id = ++slot_counter;
  return slot;
}

void LabelAtlasCache::clear_rect(const AtlasRect& rect) {
  const uint32_t x0 = std::min(rect.x, width);
  const uint32_t y0 = std::min(rect.y, height);
  const uint32_t x1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{rect.x} + rect.w, width));
  const uint32_t y1 = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{rect.y} + rect.h, height));
  if (x1 > x0) {
    for (uint32_t y = y0; y < y1; ++y) {
      std::memset(pixels.data() + (size_t{y} * width + x0) * 4, 0, size_t{x1 - x0} * 4);
    }
  }
  mark_dirty(rect);
}

void LabelAtlasCache::mark_dirty(const AtlasRect& rect) {
  uint64_t x0 = rect.x;
  uint64_t y0 = rect.y;
  uint64_t x1 = uint64_t{rect.x} + rect.w;
  uint64_t y1 = uint64_t{rect.y} + rect.h;
  // Joining 10 x 10 at (0, 0) with 10 x 10 at (20, 5) gives 30 x 15 at (0, 0), including unchanged
  // texels between them.
  if (dirty) {
    x0 = std::min<uint64_t>(x0, dirty->x);
    y0 = std::min<uint64_t>(y0, dirty->y);
    x1 = std::max<uint64_t>(x1, uint64_t{dirty->x} + dirty->w);
    y1 = std::max<uint64_t>(y1, uint64_t{dirty->y} + dirty->h);
  }
  // Kept inside the atlas so that the upload never reads past it.
  x0 = std::min<uint64_t>(x0, width);
  y0 = std::min<uint64_t>(y0, height);
  x1 = std::min<uint64_t>(x1, width);
  y1 = std::min<uint64_t>(y1, height);
  dirty = AtlasRect{static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(x1 > x0 ? x1 - x0 : 0),
                    static_cast<uint32_t>(y1 > y0 ? y1 - y0 : 0)};
}

void LabelAtlasCache::clear_all() {
  std::fill(pixels.begin(), pixels.end(), uint8_t{0});
  dirty = AtlasRect{0, 0, width, height};
  kept_top = height;
  kept_shelf_x = 0;
  kept_shelf_height = 0;
  // Kept rectangles handed out earlier no longer hold their contents; the new generation number
  // records that.
  ++kept_generation;
}

// The rectangle is neither cleared nor marked dirty here, and may hold texels of earlier frame
// slots. With kept_top = 256, a 20-high slot opens a shelf at 236; a 16-high one can then sit
// beside it, but a 24-high one needs a new shelf at 212.
std::optional<AtlasRect> LabelAtlasCache::allocate_kept(uint32_t outer_width, uint32_t outer_height) {
  if (outer_width > width || outer_height > height) return std::nullopt;
  if (kept_shelf_height > 0 && outer_height <= kept_shelf_height && uint64_t{kept_shelf_x} + outer_width <= width) {
    const AtlasRect slot{kept_shelf_x, kept_top, outer_width, outer_height};
    kept_shelf_x += outer_width;
    return slot;
  }
  // A new shelf above the topmost one, below every row this frame's shelves have taken.
  const uint64_t frame_bottom = uint64_t{cursor_y} + row_height;
  // The first test keeps the unsigned subtraction from wrapping.
  if (outer_height > kept_top || kept_top - outer_height < frame_bottom) return std::nullopt;
  kept_top -= outer_height;
  kept_shelf_height = outer_height;
  kept_shelf_x = outer_width;
  return AtlasRect{0, kept_top, outer_width, outer_height};
}

void LabelAtlasCache::clear_kept() {
  // Must come before kept_top is reset, since the cleared rectangle starts there.
  if (kept_top < height) clear_rect(AtlasRect{0, kept_top, width, height - kept_top});
  kept_top = height;
  kept_shelf_x = 0;
  kept_shelf_height = 0;
  ++kept_generation;
}

void LabelAtlasCache::write_texels(uint32_t x, uint32_t y, const RasterizedLabel& label) {
  const size_t expected = size_t{label.width} * label.height * 4;
  if (label.pixels.size() >= expected) {
    for (uint32_t row = 0; row < label.height; ++row) {
      const uint64_t ay = uint64_t{y} + row;
      if (ay >= height) break;
      for (uint32_t col = 0; col < label.width; ++col) {
        const uint64_t ax = uint64_t{x} + col;
        if (ax >= width) break;
        const uint8_t* src = label.pixels.data() + (size_t{row} * label.width + col) * 4;
        uint8_t* dst = pixels.data() + (size_t(ay) * width + size_t(ax)) * 4;
        // Colour under zero alpha is dropped: (255, 255, 255, 0) is stored as four zeros, like a
        // cleared texel.
        if (src[3] != 0) {
          std::memcpy(dst, src, 4);
        } else {
          std::memset(dst, 0, 4);
        }
      }
    }
  }
  mark_dirty(AtlasRect{x, y, label.width, label.height});
}

// In a 2048-wide atlas, x = 512 and a width of 256 give 0.25 to 0.375.
UvRect LabelAtlasCache::uv_of(uint32_t x, uint32_t y, uint32_t label_width, uint32_t label_height) const {
  const float size_x = static_cast<float>(width);
  const float size_y = static_cast<float>(height);
  return {static_cast<float>(x) / size_x, static_cast<float>(y) / size_y, static_cast<float>(x + label_width) / size_x,
          static_cast<float>(y + label_height) / size_y};
}

// An empty label succeeds with a default AtlasLabel and takes no slot; a label that does not fit
// returns nothing.
std::optional<AtlasLabel> LabelAtlasCache::ensure_label(uint64_t key, const RasterizedLabel& label) {
  if (label.width == 0 || label.height == 0) return AtlasLabel{};
  if (label.width > width || label.height > height) return std::nullopt;
  const uint64_t digest = label_digest(label);

  SlotEntry* slot = nullptr;
  bool write = true;
  if (auto found = slots.find(key); found != slots.end()) {
    SlotEntry& entry = found->second;
    if (entry.label_width == label.width && entry.label_height == label.height) {
      write = entry.digest != digest;
      entry.digest = digest;
      slot = &entry;
    } else {
      // The old area is blanked, but its shelf space is not reused before begin_frame.
      clear_rect(entry.outer);
      slots.erase(found);
    }
  }
  if (slot == nullptr) {
    std::optional<SlotEntry> allocated =
        allocate_slot(label.width + 2 * gutter, label.height + 2 * gutter, label.width, label.height, digest);
    if (!allocated) return std::nullopt;
    slot = &slots.insert_or_assign(key, *allocated).first->second;
  }

  if (write) {
    // Clears the gutters too, where texels from an earlier frame may remain; write_texels covers
    // just the inner area.
    clear_rect(slot->outer);
    write_texels(slot->inner_x, slot->inner_y, label);
    mark_dirty(slot->outer);
  }

  AtlasLabel result;
  result.inner = {slot->inner_x, slot->inner_y, label.width, label.height};
  result.uv = uv_of(slot->inner_x, slot->inner_y, label.width, label.height);
  result.slot_id = slot->slot_id;
  return result;
}

}  // namespace sim_render::label_atlas
