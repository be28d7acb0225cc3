/*
 * Checks the window icon in stages: the conversion from premultiplied to straight alpha on small
 * hand-made buffers, then the finished icon by sampled pixels and colour counts, then its text
 * against a reference drawn here directly with FreeType. The fixture rasterizes the icon once, and
 * its tests read that shared copy through pixel(). One test renders a second time to compare the
 * bytes and to see that Fontconfig's current configuration is unchanged. The last one expects a
 * malformed document to end the process.
 */
#include "sim_shell/icon_rasterize.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sim_render/labels/embedded_fonts.h"

namespace {

using sim_shell::icon_rasterize::kIconSize;
using sim_shell::icon_rasterize::rasterize_icon_document;
using sim_shell::icon_rasterize::rasterize_window_icon;
using sim_shell::icon_rasterize::unpremultiply_rgba;
using sim_shell::icon_rasterize::WindowIcon;

using Rgba = std::array<uint8_t, 4>;

constexpr Rgba kBackground = {0x0a, 0x0d, 0x12, 0xff};
constexpr Rgba kMagenta = {0xff, 0x6b, 0xcb, 0xff};
constexpr Rgba kCyan = {0x3d, 0xd6, 0xd0, 0xff};

// Rows are packed without padding, four bytes to a pixel, so (1, 2) in a 64 wide icon starts at
// byte (2 * 64 + 1) * 4 = 516. Nothing is range-checked: x and y must lie inside the icon.
Rgba pixel(const WindowIcon& icon, uint32_t x, uint32_t y) {
  const std::size_t i = (std::size_t{y} * icon.width + x) * 4;
  return {icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2], icon.rgba[i + 3]};
}

// The tolerance is inclusive and applies to each channel by itself, alpha included. A caller that
// cares about colour alone passes 255 as the alpha on both sides.
bool near_colour(const Rgba& actual, const Rgba& expected, int tolerance) {
  for (std::size_t c = 0; c < 4; ++c) {
    if (std::abs(int{actual[c]} - int{expected[c]}) > tolerance) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Straight alpha

TEST(UnpremultiplyRgba, ConvertsPartialAlphaAndLeavesTransparentAndOpaquePixels) {
  struct Case {
    const char* name;
    Rgba premultiplied;
    Rgba straight;
  };
  // Each channel becomes c * 255 / alpha, cut down to a whole number and limited to 255. At alpha
  // 128, 100 gives 199.2 and so 199, while 129 gives 256.99, which must clamp instead of wrapping
  // to 0. Alpha 0 has no quotient, so those bytes stay as they are.
  const std::vector<Case> cases = {
      {"transparent keeps its channels", {10, 20, 30, 0}, {10, 20, 30, 0}},
      {"opaque unchanged", {10, 200, 255, 255}, {10, 200, 255, 255}},
      {"alpha 1: any colour saturates", {1, 0, 1, 1}, {255, 0, 255, 1}},
      {"alpha 128, integer division", {64, 100, 128, 128}, {127, 199, 255, 128}},
      {"alpha 128 clamps above 255", {200, 129, 255, 128}, {255, 255, 255, 128}},
      {"alpha 254", {254, 200, 1, 254}, {255, 200, 1, 254}},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    std::vector<uint8_t> buffer(test_case.premultiplied.begin(), test_case.premultiplied.end());
    unpremultiply_rgba(buffer);
    EXPECT_EQ(Rgba({buffer[0], buffer[1], buffer[2], buffer[3]}), test_case.straight);
  }
}

TEST(UnpremultiplyRgba, TreatsEveryPixelOnItsOwnAndIgnoresATrailingPartialPixel) {
  // The first two pixels share a colour and differ in alpha, so only the first may change: 64 *
  // 255 / 128 = 127. The last three bytes have no alpha byte and must come back untouched.
  std::vector<uint8_t> buffer = {64, 64, 64, 128, 64, 64, 64, 255, 64, 64, 64};
  unpremultiply_rgba(buffer);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{127, 127, 127, 128, 64, 64, 64, 255, 64, 64, 64}));
}

// ---------------------------------------------------------------------------------------
// The window icon

// What the icon's text must look like when it is set in the embedded Roboto Mono: both
// glyphs drawn unhinted by FreeType at 34 px on the baseline y = 44, the pair centred on
// x = 32 by its advance, composited over the background in document order.
std::vector<Rgba> expected_text_over_background() {
  FT_Library library = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  // FreeType reads a memory face from the caller's buffer and does not copy it, so the font data
  // has to stay valid until FT_Done_Face.
  const auto font = sim_render::labels::fonts::roboto_mono();
  FT_Face face = nullptr;
  EXPECT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data()),
                               static_cast<FT_Long>(font.size()), 0, &face),
            0);
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, 34), 0);

  // Blending runs in doubles and is rounded once at the end, so the reference does not gather
  // rounding errors where the two letters touch the same pixel.
  std::vector<std::array<double, 3>> image(std::size_t{kIconSize} * kIconSize,
                                           {double{kBackground[0]}, double{kBackground[1]}, double{kBackground[2]}});
  const auto draw = [&](char letter, double origin_x, const Rgba& colour) {
    EXPECT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(letter), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    // A bitmap can only be placed on whole pixels, so the fraction of the origin is moved into the
    // outline, in units of 1/64 pixel, before rendering. An origin of 11.6 gives whole pixel 11
    // and a shift of 38 units (0.6 * 64 = 38.4).
    const double whole_x = std::floor(origin_x);
    FT_Outline_Translate(&face->glyph->outline, static_cast<FT_Pos>(std::lround((origin_x - whole_x) * 64)), 0);
    EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int left = static_cast<int>(whole_x) + face->glyph->bitmap_left;
    // bitmap_top counts upwards from the baseline while image rows count downwards, hence the
    // subtraction: a bitmap_top of 25 puts the first row at y = 19.
    const int top = 44 - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int x = left + static_cast<int>(column);
        const int y = top + static_cast<int>(row);
        if (x < 0 || y < 0 || x >= static_cast<int>(kIconSize) || y >= static_cast<int>(kIconSize)) continue;
        // Rows are pitch bytes apart, which may be more than the bitmap's width.
        const double coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column] / 255.0;
        auto& out = image[static_cast<std::size_t>(y) * kIconSize + static_cast<std::size_t>(x)];
        for (std::size_t c = 0; c < 3; ++c) out[c] = out[c] * (1.0 - coverage) + colour[c] * coverage;
      }
    }
  };
  // linearHoriAdvance is the unhinted advance in 16.16 fixed point, so dividing by 65536 gives
  // pixels. In a monospaced font K's advance also holds for V, so the pair spans 32 - advance to
  // 32 + advance and V starts exactly at 32.
  EXPECT_EQ(FT_Load_Char(face, 'K', FT_LOAD_NO_HINTING), 0);
  const double advance = static_cast<double>(face->glyph->linearHoriAdvance) / 65536.0;
  draw('K', 32.0 - advance, kMagenta);
  draw('V', 32.0, kCyan);
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  std::vector<Rgba> result;
  for (const auto& rgb : image) {
    result.push_back({static_cast<uint8_t>(std::lround(rgb[0])), static_cast<uint8_t>(std::lround(rgb[1])),
                      static_cast<uint8_t>(std::lround(rgb[2])), 255});
  }
  return result;
}

// A viewable copy in the build directory, for eyes rather than assertions.
void write_png(const WindowIcon& icon, const char* path) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(icon.width), static_cast<int>(icon.height));
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (uint32_t y = 0; y < icon.height; ++y) {
    for (uint32_t x = 0; x < icon.width; ++x) {
      const Rgba p = pixel(icon, x, y);
      // Cairo's ARGB32 holds premultiplied colour, so the icon's straight alpha is converted back.
      // Adding 127 rounds to the nearest value: 127 at alpha 128 gives 63.75, stored as 64.
      const auto premultiply = [&](uint8_t c) { return static_cast<uint32_t>((c * p[3] + 127) / 255); };
      const uint32_t word =
          (uint32_t{p[3]} << 24) | (premultiply(p[0]) << 16) | (premultiply(p[1]) << 8) | premultiply(p[2]);
      // ARGB32 is defined as a 32-bit word in native byte order, so the word is copied whole. The
      // row offset uses Cairo's stride, which may include padding.
      std::memcpy(data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + x * 4u, &word, 4);
    }
  }
  // Cairo must be told that the pixels were changed behind its back before it uses the surface
  // again.
  cairo_surface_mark_dirty(surface);
  EXPECT_EQ(cairo_surface_write_to_png(surface, path), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
}

// Holds one rendering for the whole suite. icon() may be used only between SetUpTestSuite and
// TearDownTestSuite, since it dereferences the pointer unchecked.
class WindowIconTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { icon_ = new WindowIcon(rasterize_window_icon()); }
  static void TearDownTestSuite() {
    delete icon_;
    icon_ = nullptr;
  }
  static const WindowIcon& icon() { return *icon_; }

 private:
  static WindowIcon* icon_;
};

WindowIcon* WindowIconTest::icon_ = nullptr;

TEST_F(WindowIconTest, IsA64By64RoundedDarkSquare) {
  // The sizes are asserted, not just expected, because pixel() would read out of bounds in a
  // smaller buffer.
  ASSERT_EQ(icon().width, 64u);
  ASSERT_EQ(icon().height, 64u);
  ASSERT_EQ(icon().rgba.size(), 64u * 64u * 4u);
  write_png(icon(), KELVARI_ICON_PNG);

  // Outside the rounded corners nothing is drawn.
  for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {63, 0}, {0, 63}, {63, 63}, {1, 1}}) {
    EXPECT_EQ(pixel(icon(), x, y)[3], 0) << x << "," << y;
  }
  // Inside, away from the text, the background is opaque.
  for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{32, 4}, {4, 32}, {59, 32}, {32, 59}, {0, 12}}) {
    EXPECT_EQ(pixel(icon(), x, y), kBackground) << x << "," << y;
  }
  // The corner arcs are anti-aliased; once straight alpha, their colour is the
  // background's again (8-bit premultiplication loses a little for the fainter pixels).
  int partial = 0;
  for (uint32_t y = 0; y < kIconSize; ++y) {
    for (uint32_t x = 0; x < kIconSize; ++x) {
      const Rgba p = pixel(icon(), x, y);
      if (p[3] == 0 || p[3] == 255) continue;
      ++partial;
      // Faint pixels count as anti-aliased but their colour is not judged. Straightening scales a
      // rounding error by 255 / alpha: one level becomes about two at alpha 128 and about sixteen
      // at alpha 16.
      if (p[3] < 128) continue;
      EXPECT_TRUE(near_colour({p[0], p[1], p[2], 255}, kBackground, 3))
          << x << "," << y << " = " << int{p[0]} << " " << int{p[1]} << " " << int{p[2]} << " " << int{p[3]};
    }
  }
  // This asks for an average of eight partly covered pixels a corner. Hard corners would give
  // none.
  EXPECT_GE(partial, 4 * 8);
}

TEST_F(WindowIconTest, ShowsAMagentaKOnTheLeftAndACyanVOnTheRight) {
  int magenta_left = 0;
  int magenta_right = 0;
  int cyan_left = 0;
  int cyan_right = 0;
  for (uint32_t y = 0; y < kIconSize; ++y) {
    for (uint32_t x = 0; x < kIconSize; ++x) {
      const Rgba p = pixel(icon(), x, y);
      const bool left = x < kIconSize / 2;
      // Edge pixels blended with the background fall outside the tolerance, so mainly the solid
      // strokes are counted. The halves meet at x = 32, where V starts.
      if (near_colour(p, kMagenta, 8)) ++(left ? magenta_left : magenta_right);
      if (near_colour(p, kCyan, 8)) ++(left ? cyan_left : cyan_right);
    }
  }
  EXPECT_GE(magenta_left, 60);
  EXPECT_GE(cyan_right, 40);
  EXPECT_EQ(magenta_right, 0);
  EXPECT_EQ(cyan_left, 0);
}

TEST_F(WindowIconTest, TextIsSetInTheEmbeddedRobotoMono) {
  // Compared over the glyph area: any other font, a bold synthesis or a shifted layout
  // differs from the reference by tens of levels on average; Roboto Mono by about one.
  const std::vector<Rgba> expected = expected_text_over_background();
  double total_error = 0.0;
  int compared = 0;
  for (uint32_t y = 10; y < 54; ++y) {
    for (uint32_t x = 6; x < 58; ++x) {
      const Rgba actual = pixel(icon(), x, y);
      const Rgba& wanted = expected[std::size_t{y} * kIconSize + x];
      ASSERT_EQ(actual[3], 255) << x << "," << y;
      // Pixels that are plain background in both images are left out, or the empty area would
      // dilute the average and hide a wrong font.
      if (actual == kBackground && wanted == kBackground) continue;
      for (std::size_t c = 0; c < 3; ++c) total_error += std::abs(int{actual[c]} - int{wanted[c]});
      compared += 3;
    }
  }
  // More than 200 pixels must have taken part, which also keeps the division below from being by
  // zero.
  ASSERT_GT(compared, 3 * 200);
  EXPECT_LT(total_error / compared, 3.0);
}

// The icon's private configuration is the one whose application fonts come from an
// anonymous memory file.
bool current_font_config_is_the_icons() {
  // FcConfigReference(nullptr) takes a counted reference to the current configuration, which
  // FcConfigDestroy gives back. The file names read below belong to the configuration, so it is
  // released last.
  FcConfig* current = FcConfigReference(nullptr);
  bool found = false;
  if (const FcFontSet* fonts = FcConfigGetFonts(current, FcSetApplication)) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
          std::string(reinterpret_cast<const char*>(file)).starts_with("/proc/self/fd/")) {
        found = true;
      }
    }
  }
  FcConfigDestroy(current);
  return found;
}

TEST_F(WindowIconTest, RenderingIsRepeatableAndLeavesTheProcessFontConfigurationAlone) {
  EXPECT_FALSE(current_font_config_is_the_icons());
  // Holding this reference through the rendering keeps the old configuration alive, so a new one
  // cannot get the same address and make the pointer comparison pass by chance.
  FcConfig* before = FcConfigReference(nullptr);
  const WindowIcon again = rasterize_window_icon();
  FcConfig* after = FcConfigReference(nullptr);
  EXPECT_EQ(after, before);
  FcConfigDestroy(after);
  FcConfigDestroy(before);
  EXPECT_FALSE(current_font_config_is_the_icons());
  EXPECT_EQ(again.rgba, icon().rgba);
}

TEST(IconRasterizeDeathTest, ADocumentThatDoesNotParseIsFatal) {
  // The statement runs in a child process, and the message is matched against what that child
  // writes to stderr. The document breaks off inside the rect tag.
  EXPECT_DEATH(rasterize_icon_document("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"), "favicon svg should parse");
}

}  // namespace
