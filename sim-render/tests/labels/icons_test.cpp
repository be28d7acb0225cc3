/*
 * Rasterises icons and letters and inspects the texels, then checks where a finished label is
 * placed inside its slot. Toolbox glyphs are compared with the output of the lower-level functions
 * at the matching size, so icons must equal the plain font glyph and letters must equal the crisp
 * label plus a halo. Placement is tested mostly on small labels built by hand, whose centre can be
 * worked out on paper, and at the end on a real icon.
 */
#include "sim_render/labels/icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim_render/labels/text.h"

namespace {

using sim_render::labels::icons::Font;
using sim_render::labels::icons::GlyphSpec;
using sim_render::labels::icons::icon_origin_in_slot;
using sim_render::labels::icons::rasterize_font_glyph;
using sim_render::labels::icons::rasterize_toolbox_glyph;
using sim_render::labels::text::rasterize_label_crisp;
using sim_render::labels::text::RasterizedLabel;
using sim_render::toolbox::Point;
using sim_render::toolbox::Rect;

uint8_t alpha_at(const RasterizedLabel& label, uint32_t x, uint32_t y) {
  // Texels are stored row by row with four bytes each, alpha last. Nothing checks the range, so x
  // and y must lie inside the label. Widening y first keeps the product from wrapping at 32 bits.
  return label.pixels[(size_t{y} * label.width + x) * 4 + 3];
}

// A label of the given alphas (row-major), white texels, at scale 2.
RasterizedLabel hand_made(uint32_t width, uint32_t height, const std::vector<uint8_t>& alphas) {
  RasterizedLabel label;
  label.width = width;
  label.height = height;
  label.scale = 2.0f;
  label.pixels.assign(size_t{width} * height * 4, 0);
  // Alphas that are not given stay 0, so an empty list makes a fully transparent label. The list
  // must not be longer than width * height.
  for (size_t i = 0; i < alphas.size(); ++i) label.pixels[i * 4 + 3] = alphas[i];
  return label;
}

TEST(RasterizeFontGlyphTest, CoverageInAlphaOnlyWithAFourTexelMargin) {
  const RasterizedLabel label = rasterize_font_glyph(Font::Icons, "\xEE\x8E\xAE", 49.28f);  // U+E3AE
  ASSERT_FALSE(label.empty());
  EXPECT_EQ(label.scale, 2.0f);
  EXPECT_FALSE(label.centroid.has_value());
  ASSERT_EQ(label.pixels.size(), size_t{label.width} * label.height * 4);
  int inked = 0;
  for (uint32_t y = 0; y < label.height; ++y) {
    for (uint32_t x = 0; x < label.width; ++x) {
      const uint8_t* texel = &label.pixels[(size_t{y} * label.width + x) * 4];
      // ORing the three colour bytes tests in one step that all of them are zero.
      EXPECT_EQ(texel[0] | texel[1] | texel[2], 0);
      const bool margin = x < 4 || y < 4 || x >= label.width - 4 || y >= label.height - 4;
      if (margin) {
        EXPECT_EQ(texel[3], 0) << x << "," << y;
      }
      inked += texel[3] != 0;
    }
  }
  EXPECT_GT(inked, 100);
  // Drawn at 49.28 px, so rasterised at about 98.56: the icon's ink is most of that.
  EXPECT_GT(label.width, 60u);
  EXPECT_LT(label.width, 110u);
}

TEST(RasterizeFontGlyphTest, OnlyTheFirstGlyphCounts) {
  const RasterizedLabel one = rasterize_font_glyph(Font::Text, "W", 20.0f);
  const RasterizedLabel many = rasterize_font_glyph(Font::Text, "WMN", 20.0f);
  EXPECT_EQ(many.width, one.width);
  EXPECT_EQ(many.height, one.height);
  // Equal pixels, not just equal sizes, show that the letters after the first leave no trace.
  EXPECT_EQ(many.pixels, one.pixels);
  EXPECT_TRUE(rasterize_font_glyph(Font::Icons, "", 20.0f).empty());
  // Invalid UTF-8 gives an empty label, just as an empty string does.
  EXPECT_TRUE(rasterize_font_glyph(Font::Icons, "\xFF", 20.0f).empty());
}

TEST(RasterizeToolboxGlyphTest, IconsAreFontGlyphsAtTheIconScale) {
  const RasterizedLabel icon = rasterize_toolbox_glyph(GlyphSpec::icon(0xE8B8), 88.0f);
  // The icon scale is 0.56 of the given size, so 88 gives 49.28. The bytes are the UTF-8 form of
  // U+E8B8.
  const RasterizedLabel direct = rasterize_font_glyph(Font::Icons, "\xEE\xA2\xB8", 0.56f * 88.0f);
  EXPECT_EQ(icon.width, direct.width);
  EXPECT_EQ(icon.height, direct.height);
  EXPECT_EQ(icon.pixels, direct.pixels);
  EXPECT_FALSE(icon.centroid.has_value());

  const RasterizedLabel symbol = rasterize_toolbox_glyph(GlyphSpec::symbol(0xE6D0), 88.0f);
  const RasterizedLabel symbol_direct = rasterize_font_glyph(Font::Symbols, "\xEE\x9B\x90", 0.56f * 88.0f);
  EXPECT_EQ(symbol.pixels, symbol_direct.pixels);
  EXPECT_FALSE(symbol.empty());

  EXPECT_TRUE(rasterize_toolbox_glyph(GlyphSpec::none(), 88.0f).empty());
}

TEST(RasterizeToolboxGlyphTest, LettersGetAOneTexelHaloAndTheirBoxCentre) {
  const RasterizedLabel plain = rasterize_label_crisp("M", 0.6f * 88.0f);
  const RasterizedLabel letter = rasterize_toolbox_glyph(GlyphSpec::letters("M"), 88.0f);
  ASSERT_EQ(letter.width, plain.width);
  ASSERT_EQ(letter.height, plain.height);
  ASSERT_TRUE(letter.centroid.has_value());
  // Dividing by 4 halves the width for the centre and halves it again for the scale of 2 texels
  // per unit.
  EXPECT_EQ(*letter.centroid, (Point{letter.width / 4.0f, letter.height / 4.0f}));

  const auto neighbour_halo = [&](uint32_t x, uint32_t y) {
    int best = 0;
    const auto take = [&](uint32_t nx, uint32_t ny) {
      // A neighbour passes on three quarters of its alpha, at most 63: an alpha of 40 gives 30,
      // while 84 and above reach the cap. Reading from the plain label keeps the halo from feeding
      // on itself and growing wider than one texel.
      best = std::max(best, std::min(3 * alpha_at(plain, nx, ny) / 4, 63));
    };
    // Only the four direct neighbours count, not the diagonal ones. The edge tests are needed
    // because x - 1 would wrap around at 0.
    if (x > 0) take(x - 1, y);
    if (x + 1 < plain.width) take(x + 1, y);
    if (y > 0) take(x, y - 1);
    if (y + 1 < plain.height) take(x, y + 1);
    return best;
  };
  int grown = 0;
  for (uint32_t y = 0; y < letter.height; ++y) {
    for (uint32_t x = 0; x < letter.width; ++x) {
      const size_t i = (size_t{y} * letter.width + x) * 4;
      // Colours untouched: halo texels that had no coverage stay black.
      EXPECT_EQ(letter.pixels[i + 0], plain.pixels[i + 0]);
      EXPECT_EQ(letter.pixels[i + 1], plain.pixels[i + 1]);
      EXPECT_EQ(letter.pixels[i + 2], plain.pixels[i + 2]);
      const int before = plain.pixels[i + 3];
      const int after = letter.pixels[i + 3];
      // Taking the larger value means the halo never weakens the letter's own coverage.
      EXPECT_EQ(after, std::max(before, neighbour_halo(x, y))) << x << "," << y;
      if (after > before) {
        EXPECT_LE(after, 63);
        ++grown;
      }
    }
  }
  // The comparisons above would also pass for a label with no ink, so at least one texel must have
  // gained alpha.
  EXPECT_GT(grown, 0);
  // One texel wide: the outermost two rings of the margin stay clear.
  for (uint32_t x = 0; x < letter.width; ++x) {
    EXPECT_EQ(alpha_at(letter, x, 0), 0);
    // Ink starts at row 4, so the halo reaches row 3 at most and row 2 has to be clear. Row height
    // - 3 is its mirror at the bottom.
    EXPECT_EQ(alpha_at(letter, x, 2), 0);
    EXPECT_EQ(alpha_at(letter, x, letter.height - 3), 0);
  }
}

TEST(IconOriginInSlotTest, CentroidOrAlphaWeightedCentreOrBoxCentre) {
  const Rect slot{10.0f, 20.0f, 50.0f, 60.0f};  // centre (30, 40)

  RasterizedLabel with_centroid = hand_made(8, 8, {});
  with_centroid.centroid = Point{3.0f, 1.0f};
  // A stored centroid is already in slot units and is not divided by the scale: 30 - 3 = 27 and 40
  // - 1 = 39.
  EXPECT_EQ(icon_origin_in_slot(slot, with_centroid), (Point{27.0f, 39.0f}));

  // Mass 255 at column 0 and 85 at column 4 of row 1: mean column 1, row 1; halved.
  const RasterizedLabel weighted = hand_made(6, 3, {0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 85, 0, 0, 0, 0, 0, 0, 0});
  // The column mean is (255 * 0 + 85 * 4) / 340 = 1, using texel indices without a half-texel
  // shift. Halved for the scale it is 0.5, which is taken from the slot centre.
  EXPECT_EQ(icon_origin_in_slot(slot, weighted), (Point{29.5f, 39.5f}));

  const RasterizedLabel blank = hand_made(6, 4, {});
  // With no alpha there is no weight to divide by, so the box centre is used: (3, 2) halved is
  // (1.5, 1).
  EXPECT_EQ(icon_origin_in_slot(slot, blank), (Point{28.5f, 39.0f}));

  // Below scale 1 positions are not magnified.
  RasterizedLabel coarse = hand_made(6, 4, {});
  coarse.scale = 0.5f;
  // The divisor does not go below 1, so the box centre (3, 2) is subtracted as it is. Dividing by
  // 0.5 would have given (24, 36).
  EXPECT_EQ(icon_origin_in_slot(slot, coarse), (Point{27.0f, 38.0f}));

  EXPECT_EQ(icon_origin_in_slot(slot, RasterizedLabel{}), (Point{30.0f, 40.0f}));
}

TEST(IconOriginInSlotTest, AnIconSitsByItsInk) {
  const RasterizedLabel icon = rasterize_toolbox_glyph(GlyphSpec::icon(0xE037), 88.0f);  // play
  const Rect slot{0.0f, 0.0f, 88.0f, 88.0f};
  const Point origin = icon_origin_in_slot(slot, icon);
  // A play triangle's mass lies left of its box centre, so it is drawn right of centring.
  EXPECT_GT(origin.x, 44.0f - icon.width / 4.0f);
  EXPECT_NEAR(origin.y, 44.0f - icon.height / 4.0f, 1.0f);
}

}  // namespace
