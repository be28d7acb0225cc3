#include "sim_render/labels/cursors.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

using sim_render::labels::cursors::CursorImage;
using sim_render::labels::cursors::Hand;
using sim_render::labels::cursors::hand_cursor_size;
using sim_render::labels::cursors::rasterize_hand_cursor;

constexpr Hand kHands[] = {Hand::Open, Hand::Closed};

const uint8_t* texel(const CursorImage& image, uint32_t x, uint32_t y) {
  return &image.pixels[(size_t{y} * image.width + x) * 4];
}
// Opaque and dark: the hand itself.
bool is_hand(const uint8_t* t) { return t[3] >= 250 && t[0] <= 40 && t[1] <= 40 && t[2] <= 40; }
// Opaque and light: the outline.
bool is_outline(const uint8_t* t) { return t[3] >= 250 && t[0] >= 230 && t[1] >= 230 && t[2] >= 230; }

TEST(HandCursorTest, SizeFollowsTheDensityWithinBounds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    float density;
    uint32_t size;
  } cases[] = {{1.0f, 24}, {1.25f, 30}, {1.5f, 36}, {2.0f, 48}, {2.5f, 60}, {3.0f, 64},
               {4.0f, 64}, {9.0f, 64},  {0.5f, 24}, {0.0f, 24}, {nan, 24},  {infinity, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.density);
    EXPECT_EQ(hand_cursor_size(c.density), c.size);
    for (const Hand hand : kHands) {
      const CursorImage image = rasterize_hand_cursor(hand, c.density);
      EXPECT_EQ(image.width, c.size);
      EXPECT_EQ(image.height, c.size);
      EXPECT_EQ(image.pixels.size(), size_t{c.size} * c.size * 4);
    }
  }
}

// Visible on any background: plenty of dark hand, a light outline, and no dark texel
// touching a transparent one.
TEST(HandCursorTest, EachHandIsDarkInsideALightOutline) {
  for (const float density : {1.0f, 2.0f, 3.0f}) {
    for (const Hand hand : kHands) {
      SCOPED_TRACE(testing::Message() << "density " << density << " hand " << static_cast<int>(hand));
      const CursorImage image = rasterize_hand_cursor(hand, density);
      ASSERT_FALSE(image.empty());
      const size_t area = size_t{image.width} * image.height;
      size_t hand_texels = 0;
      size_t outline_texels = 0;
      for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
          const uint8_t* t = texel(image, x, y);
          hand_texels += is_hand(t);
          outline_texels += is_outline(t);
          if (t[3] == 0 || (t[0] > 128 && t[1] > 128 && t[2] > 128)) continue;
          // A dark texel: each edge neighbour is inside the image and not transparent.
          const bool inside = x > 0 && y > 0 && x + 1 < image.width && y + 1 < image.height;
          ASSERT_TRUE(inside) << x << "," << y;
          const std::pair<uint32_t, uint32_t> neighbours[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
          for (const auto& [nx, ny] : neighbours) {
            EXPECT_NE(texel(image, nx, ny)[3], 0)
                << "dark " << x << "," << y << " next to transparent " << nx << "," << ny;
          }
        }
      }
      EXPECT_GT(hand_texels, area / 8);
      // A ring around the hand at least as long as the image's side, all opaque.
      EXPECT_GT(outline_texels, size_t{image.width});
      // Corners stay clear: the hand is a pointer, not a tile.
      EXPECT_EQ(texel(image, 0, 0)[3], 0);
      EXPECT_EQ(texel(image, image.width - 1, image.height - 1)[3], 0);
    }
  }
}

// The hot spot is deep in the hand: a 5 x 5 block around it is all hand, which at these
// sizes only the palm holds (a finger is narrower).
TEST(HandCursorTest, TheHotSpotIsOnThePalm) {
  for (const float density : {1.0f, 1.5f, 2.0f, 4.0f}) {
    for (const Hand hand : kHands) {
      SCOPED_TRACE(testing::Message() << "density " << density << " hand " << static_cast<int>(hand));
      const CursorImage image = rasterize_hand_cursor(hand, density);
      ASSERT_FALSE(image.empty());
      ASSERT_LT(image.hot_x, image.width);
      ASSERT_LT(image.hot_y, image.height);
      ASSERT_GE(image.hot_x, 2u);
      ASSERT_GE(image.hot_y, 2u);
      for (uint32_t y = image.hot_y - 2; y <= image.hot_y + 2; ++y) {
        for (uint32_t x = image.hot_x - 2; x <= image.hot_x + 2; ++x) {
          ASSERT_LT(x, image.width);
          ASSERT_LT(y, image.height);
          EXPECT_TRUE(is_hand(texel(image, x, y)))
              << x << "," << y << " near hot spot " << image.hot_x << "," << image.hot_y;
        }
      }
    }
  }
}

TEST(HandCursorTest, OpenAndClosedHandsDiffer) {
  for (const float density : {1.0f, 2.0f}) {
    SCOPED_TRACE(density);
    const CursorImage open = rasterize_hand_cursor(Hand::Open, density);
    const CursorImage closed = rasterize_hand_cursor(Hand::Closed, density);
    ASSERT_EQ(open.pixels.size(), closed.pixels.size());
    size_t differing = 0;
    for (uint32_t y = 0; y < open.height; ++y) {
      for (uint32_t x = 0; x < open.width; ++x) {
        differing += is_hand(texel(open, x, y)) != is_hand(texel(closed, x, y));
      }
    }
    EXPECT_GT(differing, size_t{open.width} * open.height / 20);
    // The same call gives the same image.
    EXPECT_EQ(rasterize_hand_cursor(Hand::Open, density).pixels, open.pixels);
  }
}

}  // namespace
