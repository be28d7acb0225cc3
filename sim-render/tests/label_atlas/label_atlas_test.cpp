// The label atlas: keys, shelf packing, dirty rectangles, reuse and rewriting of slots,
// and the label quads.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "render_internals.h"
#include "sim_render/label_atlas/label_atlas.h"

namespace sim_render::label_atlas {
namespace {

using label_atlas::mesh::LabelVertex;

// A w x h label at scale 2 whose texels are all (r, r, r, a).
RasterizedLabel solid_label(uint32_t w, uint32_t h, uint8_t a = 200, uint8_t r = 255) {
  RasterizedLabel label;
  label.width = w;
  label.height = h;
  label.scale = 2.0f;
  label.pixels.resize(size_t{w} * h * 4);
  for (size_t i = 0; i < label.pixels.size(); i += 4) {
    label.pixels[i] = label.pixels[i + 1] = label.pixels[i + 2] = r;
    label.pixels[i + 3] = a;
  }
  return label;
}

const uint8_t* texel(const LabelAtlasCache& atlas, uint32_t x, uint32_t y) {
  return atlas.pixels.data() + (size_t{y} * atlas.width + x) * 4;
}

TEST(LabelKey, PacksKindSizeIndexAndGroup) {
  EXPECT_EQ(label_key(LabelKind::Icon, 30, 70, 5, LabelGroup::SlotIcons), 0x0002'0046'0005'0003ULL);
  // The size saturates at 65535.
  EXPECT_EQ(label_key(LabelKind::Text, 70000, 3, 65535, LabelGroup::OverlayText), 0x0001'FFFF'FFFF'0009ULL);
}

TEST(LabelAtlasCache, PacksShelvesFromTheTopLeftAndRestartsEachFrame) {
  LabelAtlasCache atlas;
  EXPECT_EQ(atlas.pixels.size(), 2048u * 2048u * 4u);
  EXPECT_EQ(atlas.dirty, (AtlasRect{0, 0, 2048, 2048}));
  const auto a = atlas.allocate_slot(1000, 10, 996, 6, 1);
  const auto b = atlas.allocate_slot(1000, 20, 996, 16, 2);
  const auto c = atlas.allocate_slot(100, 5, 96, 1, 3);  // 2100 > 2048: a new shelf below
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->outer, (AtlasRect{0, 0, 1000, 10}));
  EXPECT_EQ(a->inner_x, 2u);
  EXPECT_EQ(a->inner_y, 2u);
  EXPECT_EQ(b->outer, (AtlasRect{1000, 0, 1000, 20}));
  EXPECT_EQ(c->outer, (AtlasRect{0, 20, 100, 5}));
  EXPECT_EQ(c->slot_id, 3u);

  EXPECT_FALSE(atlas.allocate_slot(2049, 1, 0, 0, 0));
  // Too tall for what is left: fails, but the shelf it opened stays.
  EXPECT_FALSE(atlas.allocate_slot(2000, 2030, 0, 0, 0));
  EXPECT_EQ(atlas.cursor_y, 25u);
  EXPECT_EQ(atlas.cursor_x, 0u);

  atlas.begin_frame();
  EXPECT_EQ(atlas.cursor_x, 0u);
  EXPECT_EQ(atlas.cursor_y, 0u);
  EXPECT_TRUE(atlas.slots.empty());
  // Slot ids keep counting across frames.
  EXPECT_EQ(atlas.allocate_slot(10, 10, 6, 6, 0)->slot_id, 4u);
}

TEST(LabelAtlasCache, DirtyRectangleIsTheUnionClippedToTheAtlas) {
  LabelAtlasCache atlas;
  atlas.dirty.reset();
  atlas.mark_dirty({10, 20, 5, 5});
  EXPECT_EQ(atlas.dirty, (AtlasRect{10, 20, 5, 5}));
  atlas.mark_dirty({2, 30, 4, 4});
  EXPECT_EQ(atlas.dirty, (AtlasRect{2, 20, 13, 14}));
  atlas.mark_dirty({2040, 2040, 100, 100});
  EXPECT_EQ(atlas.dirty, (AtlasRect{2, 20, 2046, 2028}));
}

TEST(LabelAtlasCache, SameContentIsReusedOtherContentRewrittenInPlace) {
  LabelAtlasCache atlas;
  const uint64_t key = label_key(LabelKind::Text, 8, 4, 0, LabelGroup::Tooltip);
  const RasterizedLabel first = solid_label(8, 4, 200);
  const auto placed = atlas.ensure_label(key, first);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->inner, (AtlasRect{2, 2, 8, 4}));
  EXPECT_EQ(placed->uv, (UvRect{2.0f / 2048, 2.0f / 2048, 10.0f / 2048, 6.0f / 2048}));
  EXPECT_EQ(texel(atlas, 2, 2)[3], 200);
  EXPECT_EQ(texel(atlas, 1, 2)[3], 0);  // gutter

  // Identical content under the same key: the same slot, nothing written.
  atlas.dirty.reset();
  const auto again = atlas.ensure_label(key, first);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->uv, placed->uv);
  EXPECT_EQ(again->slot_id, placed->slot_id);
  EXPECT_FALSE(atlas.dirty);

  // Same size, other content: rewritten into the same slot. A texel without coverage is
  // stored as four zero bytes whatever its colour.
  RasterizedLabel second = solid_label(8, 4, 90);
  second.pixels[0 + 3] = 0;
  const auto rewritten = atlas.ensure_label(key, second);
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(rewritten->slot_id, placed->slot_id);
  EXPECT_EQ(atlas.dirty, (AtlasRect{0, 0, 12, 8}));
  EXPECT_EQ(texel(atlas, 2, 2)[0], 0);
  EXPECT_EQ(texel(atlas, 3, 2)[3], 90);

  // Another size under the same key: the old slot is cleared and a new one allocated.
  const auto resized = atlas.ensure_label(key, solid_label(3, 3));
  ASSERT_TRUE(resized);
  EXPECT_NE(resized->slot_id, placed->slot_id);
  EXPECT_EQ(resized->inner.x, 14u);
  EXPECT_EQ(texel(atlas, 3, 2)[3], 0);
}

TEST(LabelAtlasCache, EmptyAndOversizedLabels) {
  LabelAtlasCache atlas;
  const auto empty = atlas.ensure_label(1, RasterizedLabel{});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->uv, UvRect{});
  EXPECT_TRUE(atlas.slots.empty());

  // 2045 + 2 x 2 gutter texels never fit; 2044 just does.
  EXPECT_FALSE(atlas.ensure_label(2, solid_label(2045, 1)));
  EXPECT_FALSE(atlas.ensure_label(3, solid_label(1, 2045)));
  EXPECT_FALSE(atlas.ensure_label(4, solid_label(2049, 1)));
  EXPECT_TRUE(atlas.ensure_label(5, solid_label(2044, 1)));
}

TEST(LabelAtlasCache, KeptShelvesGrowUpFromTheBottomClearOfTheFramesShelves) {
  LabelAtlasCache atlas(64, 64);
  atlas.begin_frame();
  ASSERT_TRUE(atlas.allocate_slot(64, 20, 60, 16, 0));  // the frame's rows 0..20
  EXPECT_EQ(atlas.allocate_kept(40, 10), (AtlasRect{0, 54, 40, 10}));
  EXPECT_EQ(atlas.allocate_kept(20, 8), (AtlasRect{40, 54, 20, 8}));   // the same shelf
  EXPECT_EQ(atlas.allocate_kept(30, 10), (AtlasRect{0, 44, 30, 10}));  // full: a shelf above
  EXPECT_EQ(atlas.allocate_kept(10, 12), (AtlasRect{0, 32, 10, 12}));  // taller: a shelf above
  // A kept shelf never reaches into the frame's rows, nor a frame's shelf into the kept ones.
  EXPECT_FALSE(atlas.allocate_kept(64, 13));
  EXPECT_FALSE(atlas.allocate_kept(65, 1));
  EXPECT_TRUE(atlas.allocate_slot(64, 12, 60, 8, 0));  // rows 20..32
  EXPECT_FALSE(atlas.allocate_slot(1, 1, 0, 0, 0));

  // Kept slots outlive the frame; emptying them zeroes their texels and starts a new
  // generation, and so does clearing the whole atlas.
  atlas.write_texels(2, 56, solid_label(4, 4));
  EXPECT_EQ(texel(atlas, 3, 57)[3], 200);
  atlas.begin_frame();
  EXPECT_EQ(texel(atlas, 3, 57)[3], 200);
  const uint64_t generation = atlas.kept_generation;
  atlas.clear_kept();
  EXPECT_EQ(texel(atlas, 3, 57)[3], 0);
  EXPECT_EQ(atlas.kept_generation, generation + 1);
  EXPECT_EQ(atlas.allocate_kept(40, 10), (AtlasRect{0, 54, 40, 10}));
  atlas.clear_all();
  EXPECT_EQ(atlas.kept_generation, generation + 2);
  EXPECT_EQ(atlas.allocate_kept(40, 10), (AtlasRect{0, 54, 40, 10}));
  EXPECT_EQ(atlas.uv_of(16, 32, 16, 8), (UvRect{0.25f, 0.5f, 0.5f, 0.625f}));
}

TEST(FrameAtlasSlots, IndexedKeysSeparateGroupsAndOverlayLinesUseTheLowIndexBits) {
  LabelAtlasCache atlas;
  const RasterizedLabel label = solid_label(6, 6);
  const auto coordinate = frame::ensure_indexed_slot_uv(atlas, LabelGroup::CoordinateLabel, 0, label, LabelKind::Text);
  const auto tooltip = frame::ensure_indexed_slot_uv(atlas, LabelGroup::Tooltip, 0, label, LabelKind::Text);
  ASSERT_TRUE(coordinate && tooltip);
  EXPECT_NE(*coordinate, *tooltip);
  // Index 65536 + 7 is line 7 of group 9.
  const auto line = frame::ensure_icon_atlas_uv(atlas, 65536 + 7, label);
  ASSERT_TRUE(line);
  EXPECT_EQ(frame::ensure_indexed_slot_uv(atlas, LabelGroup::OverlayText, 7, label, LabelKind::Text), line);
  EXPECT_EQ(atlas.slots.size(), 3u);
}

TEST(PushLabelQuad, SixVerticesAtHalfTexelSizeRoundedWithOptionalInset) {
  std::vector<LabelVertex> vertices;
  const RasterizedLabel label = solid_label(21, 10);  // 10.5 x 5 window pixels
  const UvRect uv{0.25f, 0.5f, 0.75f, 1.0f};
  label_atlas::mesh::push_label_quad(vertices, 10.5f, -2.5f, label, uv, 0.7f, 1, false);
  ASSERT_EQ(vertices.size(), 6u);
  const float expected[6][4] = {
      {11, -3, 0.25f, 0.5f}, {21, -3, 0.75f, 0.5f}, {21, 3, 0.75f, 1.0f},
      {11, -3, 0.25f, 0.5f}, {21, 3, 0.75f, 1.0f},  {11, 3, 0.25f, 1.0f},
  };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(vertices[i].pos[0], expected[i][0]) << i;
    EXPECT_EQ(vertices[i].pos[1], expected[i][1]) << i;
    EXPECT_EQ(vertices[i].uv[0], expected[i][2]) << i;
    EXPECT_EQ(vertices[i].uv[1], expected[i][3]) << i;
    EXPECT_EQ(vertices[i].alpha, 0.7f);
    EXPECT_EQ(vertices[i].style, 1u);
  }

  vertices.clear();
  label_atlas::mesh::push_label_quad(vertices, 0, 0, label, uv, 1.0f, 2, true);
  EXPECT_EQ(vertices[0].uv[0], 0.25f + 1.0f / 4096);
  EXPECT_EQ(vertices[2].uv[1], 1.0f - 1.0f / 4096);

  vertices.clear();
  label_atlas::mesh::push_label_quad(vertices, 0, 0, RasterizedLabel{}, uv, 1.0f, 1, true);
  EXPECT_TRUE(vertices.empty());
}

}  // namespace
}  // namespace sim_render::label_atlas
