// Overlay text: wrapping, alignment, opacity, font size floor, atlas indices and the
// quads, with a fixed-pitch stand-in for the font so that every width is known.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "render_internals.h"
#include "sim_render/label_atlas/label_atlas.h"

namespace sim_render::frame::overlay_pack {
namespace {

using label_atlas::LabelGroup;
using label_atlas::LabelKind;

size_t characters(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// 10 pixels per character other than a space, whatever the size.
float fixed_pitch_width(std::string_view text, float) {
  size_t n = 0;
  // Spaces add nothing to the measured width, though `characters` counts them: "alpha beta"
  // measures 90 pixels here, while its label would be 200 texels, 100 pixels, wide.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 && c != ' ';
  return 10.0f * static_cast<float>(n);
}

// Filled by `fixed_pitch_label` in call order and shared by the whole file, so a test that reads
// it has to clear it first.
std::vector<float> rasterized_sizes;

// 20 texels (10 pixels) per character wide and 2 x size texels high, at scale 2.
RasterizedLabel fixed_pitch_label(std::string_view text, float size) {
  rasterized_sizes.push_back(size);
  RasterizedLabel label;
  // The size is already recorded at this point, so rasterizing an empty string would still show up
  // in `rasterized_sizes`.
  if (text.empty()) return label;
  label.width = 20 * static_cast<uint32_t>(characters(text));
  label.height = static_cast<uint32_t>(2.0f * size);
  label.scale = 2.0f;
  label.pixels.assign(size_t{label.width} * label.height * 4, 255);
  return label;
}

// For text without spaces the two functions agree on 10 pixels per character, so the alignment
// tests can work out label positions by hand.
constexpr TextFunctions kFixedPitch{&fixed_pitch_label, &fixed_pitch_width};

TEST(OverlayBlockLines, WrapsByWordsKeepsBlankLinesAndBreaksOnlyLeadingWords) {
  const struct {
    const char* name;
    std::string text;
    bool wrap;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"only the first of two words fits", "alpha beta", true, 60, {"alpha", "beta"}},
      {"both fit", "alpha beta", true, 100, {"alpha beta"}},
      {"blank line between paragraphs", "one\n\ntwo", true, 100, {"one", "", "two"}},
      {"white-space line vanishes", "one\n \t \ntwo", true, 100, {"one", "two"}},
      {"CRLF and a final newline", "one\r\ntwo\n", true, 100, {"one", "two"}},
      {"words split at any white space", "a\tb\u00a0c", true, 10, {"a", "b", "c"}},
      // Every piece of a broken word fits: the most characters that do, line by line.
      {"ten characters of which three fit", "abcdefghij x", true, 35, {"abc", "def", "ghi", "j x"}},
      {"a later word is never broken", "a abcdefghij", true, 35, {"a", "abcdefghij"}},
      {"breaking counts characters, not bytes",
       "\u00e9\u00e9\u00e9\u00e9\u00e9",
       true,
       20,
       {"\u00e9\u00e9", "\u00e9\u00e9", "\u00e9"}},
      {"a one-character word stays however wide", "w", true, 8, {"w"}},
      {"empty text", "", true, 100, {""}},
      {"only white space", "   ", true, 100, {""}},
      {"unwrapped text is one line", "one\ntwo three", false, 10, {"one\ntwo three"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overlay_block_lines(c.text, c.wrap, 20.0f, c.width, &fixed_pitch_width), c.lines) << c.name;
  }
}

// Three lines of 27 fill 81 of the 100 pixels between 100 and 200, which leaves 19: none of it
// above the lines for Top, 9.5 for Middle, all 19 for Bottom.
TEST(OverlayBlockTop, AlignsTheLinesInTheRectangle) {
  EXPECT_FLOAT_EQ(overlay_block_top(VerticalAlign::Top, 100, 200, 3, 27), 100.0f);
  EXPECT_FLOAT_EQ(overlay_block_top(VerticalAlign::Middle, 100, 200, 3, 27), 109.5f);
  EXPECT_FLOAT_EQ(overlay_block_top(VerticalAlign::Bottom, 100, 200, 3, 27), 119.0f);
}

TEST(PackOverlayTextAtlas, PlacesBlockLinesByAlignment) {
  label_atlas::LabelAtlasCache atlas;
  // Three one-word lines of size 20 (line height 27) in y 100..200, middle-aligned:
  // tops 109.5, 136.5 and 163.5; each 20-pixel label sits 3.5 pixels below its top.
  OverlayTextBlock block{
      "aaaaaa bbbbbbbb cccccc",          0, 50, 100, 150, 200, 20, 1, kWrapOn, align_value(HorizontalAlign::Left),
      align_value(VerticalAlign::Middle)};
  const struct {
    HorizontalAlign align;
    float x[3];
  } cases[] = {
      {HorizontalAlign::Left, {50, 50, 50}},
      {HorizontalAlign::Centre, {70, 60, 70}},
      {HorizontalAlign::Right, {90, 70, 90}},
  };
  for (const auto& c : cases) {
    block.align_h = align_value(c.align);
    atlas.begin_frame();
    const OverlayPacking packing = pack_overlay_text_atlas(atlas, {}, {&block, 1}, kFixedPitch);
    ASSERT_EQ(packing.records.size(), 3u);
    EXPECT_FALSE(packing.clipped);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(packing.records[k].x, c.x[k]) << k;
      EXPECT_FLOAT_EQ(packing.records[k].y, 109.5f + 27.0f * static_cast<float>(k) + 3.5f) << k;
    }
  }
}

TEST(PackOverlayTextAtlas, ClampsOpacityFloorsTheFontSizeAndKeysByIndex) {
  label_atlas::LabelAtlasCache atlas;
  const OverlayText items[] = {
      {"", 0, 0, 12, 1},           // skipped, but still counts as item 0
      {"bright", 5, 6, 12, 1.7f},  // item 1
      {"gone", 5, 40, 4, -0.5f},   // item 2, laid out at 8
  };
  const OverlayTextBlock block{
      "x\ny", 2, 0, 0, 100, 100, 3, 0.5f, kWrapOn, align_value(HorizontalAlign::Left), align_value(VerticalAlign::Top)};
  rasterized_sizes.clear();
  const OverlayPacking packing = pack_overlay_text_atlas(atlas, items, {&block, 1}, kFixedPitch);
  ASSERT_EQ(packing.records.size(), 4u);
  EXPECT_EQ(rasterized_sizes, (std::vector<float>{12, 8, 8, 8}));
  EXPECT_EQ(packing.records[0].alpha, 1.0f);
  EXPECT_EQ(packing.records[0].x, 5.0f);
  EXPECT_EQ(packing.records[0].y, 6.0f);
  EXPECT_EQ(packing.records[1].alpha, 0.0f);
  EXPECT_EQ(packing.records[2].alpha, 0.5f);
  // Font size 3 is laid out at 8: line height 10.8, the second line's top at 10.8.
  EXPECT_FLOAT_EQ(packing.records[3].y, 10.8f + (10.8f - 8.0f) / 2.0f);

  const auto has_key = [&](uint16_t index, const RasterizedLabel& label) {
    return atlas.slots.contains(
        label_atlas::label_key(LabelKind::Text, label.width, label.height, index, LabelGroup::OverlayText));
  };
  EXPECT_TRUE(has_key(1, packing.records[0].label));
  EXPECT_TRUE(has_key(2, packing.records[1].label));
  // Block lines: (k + 31 x ordering id) mod 65536, so 62 and 63.
  EXPECT_TRUE(has_key(62, packing.records[2].label));
  EXPECT_TRUE(has_key(63, packing.records[3].label));
}

TEST(PackOverlayTextAtlas, TextThatDoesNotFitIsDroppedAndReported) {
  label_atlas::LabelAtlasCache atlas;
  // 103 characters are 2060 texels wide: never fits.
  const OverlayText items[] = {{std::string(103, 'w'), 0, 0, 10, 1}, {"ok", 0, 0, 10, 1}};
  const OverlayPacking packing = pack_overlay_text_atlas(atlas, items, {}, kFixedPitch);
  EXPECT_TRUE(packing.clipped);
  ASSERT_EQ(packing.records.size(), 1u);
  // 40 texels are two characters, so the surviving record is "ok": a text that fails to fit does
  // not stop the ones after it.
  EXPECT_EQ(packing.records[0].label.width, 40u);
}

TEST(AppendOverlayLabelVertices, TextStyleWithoutInset) {
  OverlayRecord record{fixed_pitch_label("ab", 10), 3, 4, 0.25f, {0.1f, 0.2f, 0.3f, 0.4f}};
  std::vector<label_atlas::mesh::LabelVertex> vertices;
  append_overlay_label_vertices(vertices, {&record, 1});
  ASSERT_EQ(vertices.size(), 6u);
  EXPECT_EQ(vertices[0].uv[0], 0.1f);
  EXPECT_EQ(vertices[2].uv[1], 0.4f);
  // The label is 40 x 20 texels at scale 2, so 20 x 10 pixels. From (3, 4) the opposite corner is
  // (23, 14), and vertex 2 carries it together with the last texture coordinate.
  EXPECT_EQ(vertices[2].pos[0], 23.0f);
  EXPECT_EQ(vertices[2].pos[1], 14.0f);
  EXPECT_EQ(vertices[0].style, 1u);
  EXPECT_EQ(vertices[0].alpha, 0.25f);
}

}  // namespace
}  // namespace sim_render::frame::overlay_pack
