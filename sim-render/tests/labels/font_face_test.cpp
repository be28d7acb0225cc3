/*
 * Tests how text becomes a list of positioned glyphs, and that font bytes which do not parse end
 * the process with the font's name in the message. Text or sizes that cannot be laid out give an
 * empty list. Coverage::Keep fills in a glyph's coverage, one value per texel, and Coverage::Skip
 * leaves it empty when only positions matter.
 */
#include "render_internals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

using sim_render::labels::font_face::Coverage;
using sim_render::labels::font_face::Font;
using sim_render::labels::font_face::layout_text;

TEST(FontFaceDeathTest, AFontThatCannotBeParsedAbortsNamingIt) {
  // In this style the death test runs the test binary afresh for the child, which avoids forking a
  // process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::byte> garbage(64, std::byte{0x5A});
  const struct {
    Font font;
    const char* name;
  } cases[] = {
      {Font::Text, "RobotoMono TTF"}, {Font::Icons, "MaterialIcons TTF"}, {Font::Symbols, "MaterialSymbols TTF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sim_render::labels::font_face::font_display_name(c.font), c.name);
    EXPECT_DEATH(sim_render::labels::font_face::parse_face_or_abort(c.font, garbage), c.name);
  }
}

TEST(FontFaceTest, TextsAndSizesWithoutGlyphs) {
  EXPECT_TRUE(layout_text(Font::Text, "", 40.0f, Coverage::Keep).empty());
  // One bad byte voids the whole text: the valid A before it is not returned on its own.
  EXPECT_TRUE(layout_text(Font::Text, "A\xFF", 40.0f, Coverage::Keep).empty());
  EXPECT_TRUE(layout_text(Font::Text, "\xE2\x82", 40.0f, Coverage::Keep).empty());  // cut-off sequence
  for (const float px :
       {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e6f}) {
    EXPECT_TRUE(layout_text(Font::Text, "A", px, Coverage::Keep).empty()) << px;
  }
  // The last argument caps the number of glyphs, so three letters give one.
  EXPECT_EQ(layout_text(Font::Text, "ABC", 40.0f, Coverage::Skip, 1).size(), 1u);
}

TEST(FontFaceTest, FractionalSizesKeepFractionalAdvancesOnOneBaseline) {
  // Roboto Mono advances every glyph by 1229/2048 em; at 98.56 px that is 59.14 px, not
  // the 58.8 or 59.4 of a size rounded to whole pixels.
  constexpr float kPx = 98.56f;
  const auto glyphs = layout_text(Font::Text, "Mx", kPx, Coverage::Keep);
  ASSERT_EQ(glyphs.size(), 2u);
  const auto m = glyphs[0];
  const auto x = glyphs[1];
  EXPECT_NE(m.glyph_index, 0u);
  EXPECT_NE(x.glyph_index, 0u);
  EXPECT_EQ(m.px, kPx);
  EXPECT_EQ(m.coverage.size(), size_t{m.width} * m.height);
  const float advance = 1229.0f / 2048.0f * kPx;
  const auto second_m = layout_text(Font::Text, "MM", kPx, Coverage::Skip);
  ASSERT_EQ(second_m.size(), 2u);
  // The same letter twice has the same left bearing, so the difference in x is the advance alone.
  // The tolerance of about 0.03 px is tight enough to reject a rounded size, which would be off by
  // about 0.3 px.
  EXPECT_NEAR(second_m[1].x - second_m[0].x, advance, 1.0f / 32.0f);
  // Same baseline: both bottoms sit on it.
  EXPECT_NEAR(m.y + static_cast<float>(m.height), x.y + static_cast<float>(x.height), 1.0f);
  // The text starts at the origin and the baseline lies below the capital's top.
  EXPECT_GE(m.x, 0.0f);
  EXPECT_LT(m.x, 0.2f * kPx);
  EXPECT_GE(m.y, 0.0f);
  EXPECT_TRUE(second_m[0].coverage.empty());
}

}  // namespace
