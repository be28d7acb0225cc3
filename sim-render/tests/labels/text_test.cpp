#include "sim_render/labels/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "sim_core/text_fit.h"

namespace {

using sim_render::labels::text::coordinate_label_text;
using sim_render::labels::text::label_ascii;
using sim_render::labels::text::measure_text_width;
using sim_render::labels::text::rasterize_label_crisp;
using sim_render::labels::text::RasterizedLabel;
using sim_render::labels::text::write_axis;

TEST(WriteAxisTest, DigitsOfTheMagnitudeThenTheLetter) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0E"},
               {-7, "7W"},
               {7, "7E"},
               {-120, "120W"},
               {std::numeric_limits<int32_t>::max(), "2147483647E"},
               {std::numeric_limits<int32_t>::min(), "2147483648W"}};
  for (const auto& c : cases) {
    // Eleven characters just hold the longest result, ten digits and a letter. The smallest
    // int32_t is among the cases because its magnitude, 2147483648, does not fit in the same type.
    char buffer[11] = {};
    // The returned length bounds the view, so the test does not rely on a terminating zero, for
    // which a full buffer has no room.
    const size_t written = write_axis(buffer, c.value, 'W', 'E');
    EXPECT_EQ(std::string_view(buffer, written), c.text) << c.value;
  }
  char small[3] = {};
  // 1234E needs five characters. A buffer that is too small gives 0 instead of a shortened number,
  // which would read as a different coordinate.
  EXPECT_EQ(write_axis(small, 1234, 'W', 'E'), 0u);
}

TEST(CoordinateLabelTest, CellUnderTheCameraCentre) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The finite cases within range fit floor((v + 1) / 2), so cells are 2 wide and cell 0 runs from
  // -1 up to but not including 1. For -5 that is floor(-2) = -2, shown as 2W, and for -1.01 it is
  // -1, shown as 1W. Values beyond int32_t stop at its limits, and NaN counts as cell 0.
  const struct {
    float x;
    float y;
    const char* text;
  } cases[] = {
      {-5.0f, 0.9f, "2W 0N"},
      {0.0f, 0.0f, "0E 0N"},
      {1.0f, -1.0f, "1E 0N"},  // cell edges belong to the cell on the positive side
      {-1.01f, -3.5f, "1W 2S"},
      {kNan, kNan, "0E 0N"},
      {1.0e30f, -1.0e30f, "2147483647E 2147483648S"},
      {-kInf, kInf, "2147483648W 2147483647N"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(coordinate_label_text(c.x, c.y), c.text) << c.x << ", " << c.y;
  }
}

TEST(LabelAsciiTest, ValidUtf8PrefixOrNothing) {
  const std::string text = "2W 0N \xC3\xA9";  // ends with U+00E9
  const std::span<const char> buffer(text.data(), text.size());
  EXPECT_EQ(label_ascii(buffer, 5), "2W 0N");
  EXPECT_EQ(label_ascii(buffer, text.size()), text);
  EXPECT_EQ(label_ascii(buffer, 0), "");
  EXPECT_EQ(label_ascii(buffer, text.size() - 1), "");  // cuts U+00E9 in half
  // A length beyond the buffer is refused, so no byte past its end is read.
  EXPECT_EQ(label_ascii(buffer, text.size() + 1), "");
  for (const std::string_view bad : {std::string_view("\xFF"), std::string_view("\xC0\xAF"),  // overlong '/'
                                     std::string_view("\xED\xA0\x80"),                        // surrogate
                                     std::string_view("\xF4\x90\x80\x80")}) {                 // above U+10FFFF
    // The length is passed in full, so each rejection is due to the encoding and not to a cut.
    EXPECT_EQ(label_ascii(std::span<const char>(bad.data(), bad.size()), bad.size()), "");
  }
}

TEST(RasterizeLabelCrispTest, EmptyLabels) {
  for (const auto& label :
       {rasterize_label_crisp("", 20.0f), rasterize_label_crisp("A\xFF", 20.0f), rasterize_label_crisp("A", 0.0f)}) {
    EXPECT_TRUE(label.empty());
    EXPECT_EQ(label.width, 0u);
    EXPECT_EQ(label.height, 0u);
    EXPECT_TRUE(label.pixels.empty());
    // An empty label reports scale 1, while labels with ink below report 2.
    EXPECT_EQ(label.scale, 1.0f);
    EXPECT_FALSE(label.centroid.has_value());
  }
}

TEST(RasterizeLabelCrispTest, WhiteCoverageInsideAFourTexelMargin) {
  const RasterizedLabel label = rasterize_label_crisp("Kelvari 2W", 20.0f);
  ASSERT_FALSE(label.empty());
  EXPECT_EQ(label.scale, 2.0f);
  EXPECT_FALSE(label.centroid.has_value());
  ASSERT_EQ(label.pixels.size(), size_t{label.width} * label.height * 4);
  // The bounds start inside out so that the first inked texel sets all four. The upper ones are
  // exclusive, hence the x + 1 and y + 1 below.
  uint32_t ink_x0 = label.width, ink_y0 = label.height, ink_x1 = 0, ink_y1 = 0;
  for (uint32_t y = 0; y < label.height; ++y) {
    for (uint32_t x = 0; x < label.width; ++x) {
      const uint8_t* texel = &label.pixels[(size_t{y} * label.width + x) * 4];
      if (texel[3] == 0) {
        EXPECT_EQ(texel[0] | texel[1] | texel[2], 0) << x << "," << y;
        continue;
      }
      // Colour stays fully white even where coverage is partial, so it is not premultiplied and
      // alpha alone carries the soft edges.
      EXPECT_EQ(texel[0], 255);
      EXPECT_EQ(texel[1], 255);
      EXPECT_EQ(texel[2], 255);
      ink_x0 = std::min(ink_x0, x);
      ink_y0 = std::min(ink_y0, y);
      ink_x1 = std::max(ink_x1, x + 1);
      ink_y1 = std::max(ink_y1, y + 1);
    }
  }
  // The ink fills the box up to the margins, and no further.
  EXPECT_EQ(ink_x0, 4u);
  EXPECT_EQ(ink_y0, 4u);
  EXPECT_EQ(ink_x1, label.width - 4);
  EXPECT_EQ(ink_y1, label.height - 4);
  // Rasterised at twice the size: a 20 px line of Roboto Mono is about 40 texels tall.
  EXPECT_GT(label.height, 30u);
  EXPECT_LT(label.height, 60u);
}

TEST(RasterizeLabelCrispTest, SpacesKeepTheirRoom) {
  const RasterizedLabel spaced = rasterize_label_crisp("A B", 20.0f);
  const RasterizedLabel packed = rasterize_label_crisp("AB", 20.0f);
  // One more monospace advance (1229/2048 em at 40 px), give or take a texel of rounding.
  EXPECT_NEAR(static_cast<float>(spaced.width) - static_cast<float>(packed.width), 1229.0f / 2048.0f * 40.0f, 1.0f);
  EXPECT_EQ(spaced.height, packed.height);
}

TEST(MeasureTextWidthTest, IgnoresWhiteSpaceAtBothEnds) {
  const float width = measure_text_width("Reset Board", 14.0f);
  EXPECT_GT(width, 0.0f);
  // Exact equality can be asked for because trimming leaves the very same text to measure.
  EXPECT_EQ(measure_text_width("  Reset Board\t\n", 14.0f), width);
  EXPECT_EQ(measure_text_width("\xE3\x80\x80Reset Board\xC2\xA0", 14.0f), width);  // U+3000, U+00A0
  // White space inside the text still counts; the second blank makes it wider.
  EXPECT_GT(measure_text_width("Reset  Board", 14.0f), width);
  EXPECT_EQ(measure_text_width("", 14.0f), 0.0f);
  EXPECT_EQ(measure_text_width(" \t ", 14.0f), 0.0f);
  EXPECT_EQ(measure_text_width("Reset\xFF", 14.0f), 0.0f);
}

TEST(MeasureTextWidthTest, HalfTheRasterisedInkSpan) {
  for (const std::string_view text : {"Import JSON", "Export JSON", "M", "2147483647E 0N"}) {
    const RasterizedLabel label = rasterize_label_crisp(text, 22.0f);
    // The 8 are the two 4-texel margins, and halving goes from texels back to the measured unit.
    // The tolerance of 0.5 equals one texel.
    const float ink_span = static_cast<float>(label.width) - 8.0f;
    // The raster snaps each glyph to whole texels; the measure does not.
    EXPECT_NEAR(measure_text_width(text, 22.0f), ink_span / 2.0f, 0.5f) << text;
  }
}

}  // namespace

namespace {

// Tools without the font (the headless lesson runner) lay the panel out with the font's
// advance. The renderer measures the ink, which lies within the advances: the model is
// never narrower (a line it fits fits on screen) and at most one character wider.
TEST(MeasureTextWidthTest, TheMonospaceModelBoundsTheEmbeddedFontsInk) {
  for (const float size : {12.0f, 18.0f, 20.0f, 40.0f}) {
    for (const std::string_view text : {"a", "Hello there.", "wwwwwwwwwwwwwwwwwwww", "  padded words  ", "iiiiiiii"}) {
      SCOPED_TRACE(testing::Message() << size << " '" << text << "'");
      const float ink = measure_text_width(text, size);
      const float model = sim_core::text_fit::monospace_text_width(text, size);
      EXPECT_LE(ink, model + 0.5f);
      EXPECT_LE(model - ink, sim_core::text_fit::kMonospaceAdvance * size);
    }
  }
}

}  // namespace
