#include "sim_render/labels/cursors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "labels/font_face.h"
#include "labels/icon_glyphs.h"
#include "labels/utf8.h"
#include "sim_render/toolbox/layout.h"

namespace sim_render::labels::cursors {
namespace {

using font_face::Coverage;
using font_face::Font;
using font_face::LaidOutGlyph;

constexpr float kSizeAtDensityOne = 24.0f;
constexpr uint32_t kMaxSize = 64;
// Coverage from which a texel counts as the hand itself rather than its anti-aliased edge.
constexpr uint8_t kSolid = 128;
// sRGB colours: a near-black hand in a white outline.
constexpr std::array<float, 3> kHandColor = {24.0f, 24.0f, 24.0f};
constexpr std::array<float, 3> kOutlineColor = {255.0f, 255.0f, 255.0f};

icons::GlyphSpec glyph_of(Hand hand) {
  return hand == Hand::Open ? icon_glyphs::kGrabCursor : icon_glyphs::kGrabbingCursor;
}

std::optional<LaidOutGlyph> layout_hand(Hand hand, float px) {
  const icons::GlyphSpec glyph = glyph_of(hand);
  const Font font = glyph.kind == icons::GlyphSpec::Kind::SymbolFont ? Font::Symbols : Font::Icons;
  auto glyphs = font_face::layout_text(font, utf8::encode(glyph.codepoint), px, Coverage::Keep, 1);
  if (glyphs.empty()) return std::nullopt;
  return std::move(glyphs.front());
}

// The ink of `glyph` centred in a size x size square, clipped to it.
std::vector<uint8_t> centred_coverage(const LaidOutGlyph& glyph, uint32_t size) {
  std::vector<uint8_t> coverage(size_t{size} * size, 0);
  const int64_t left = (int64_t{size} - int64_t{glyph.width}) / 2;
  const int64_t top = (int64_t{size} - int64_t{glyph.height}) / 2;
  for (uint32_t row = 0; row < glyph.height; ++row) {
    const int64_t y = top + row;
    if (y < 0 || y >= int64_t{size}) continue;
    for (uint32_t column = 0; column < glyph.width; ++column) {
      const int64_t x = left + column;
      if (x < 0 || x >= int64_t{size}) continue;
      coverage[static_cast<size_t>(y) * size + static_cast<size_t>(x)] =
          glyph.coverage[size_t{row} * glyph.width + column];
    }
  }
  return coverage;
}

// Every texel takes the strongest coverage within `radius` texels of it (a disc, so the
// outline keeps the hand's round shapes).
std::vector<uint8_t> dilate(const std::vector<uint8_t>& coverage, uint32_t size, int radius) {
  std::vector<std::pair<int, int>> offsets;
  const float reach = (static_cast<float>(radius) + 0.5f) * (static_cast<float>(radius) + 0.5f);
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (static_cast<float>(dx * dx + dy * dy) <= reach) offsets.emplace_back(dx, dy);
    }
  }
  const int side = static_cast<int>(size);
  std::vector<uint8_t> out(coverage.size(), 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      uint8_t strongest = 0;
      for (const auto& [dx, dy] : offsets) {
        const int sx = x + dx;
        const int sy = y + dy;
        if (sx < 0 || sy < 0 || sx >= side || sy >= side) continue;
        strongest = std::max(strongest, coverage[static_cast<size_t>(sy * side + sx)]);
      }
      out[static_cast<size_t>(y * side + x)] = strongest;
    }
  }
  return out;
}

// The solid texel farthest from the hand's edge (3-4 chamfer distance); among equally deep
// texels, the one nearest their mean. Nothing when no texel is solid.
std::optional<std::pair<uint32_t, uint32_t>> deepest_point(const std::vector<uint8_t>& coverage, uint32_t size) {
  const int side = static_cast<int>(size);
  constexpr uint32_t kFar = std::numeric_limits<uint32_t>::max() / 2;
  std::vector<uint32_t> depth(coverage.size());
  for (size_t i = 0; i < coverage.size(); ++i) depth[i] = coverage[i] >= kSolid ? kFar : 0;
  // Outside the image counts as outside the hand.
  const auto at = [&](int x, int y) -> uint32_t {
    if (x < 0 || y < 0 || x >= side || y >= side) return 0;
    return depth[static_cast<size_t>(y * side + x)];
  };
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      uint32_t& d = depth[static_cast<size_t>(y * side + x)];
      if (d == 0) continue;
      d = std::min({d, at(x - 1, y) + 3, at(x, y - 1) + 3, at(x - 1, y - 1) + 4, at(x + 1, y - 1) + 4});
    }
  }
  for (int y = side - 1; y >= 0; --y) {
    for (int x = side - 1; x >= 0; --x) {
      uint32_t& d = depth[static_cast<size_t>(y * side + x)];
      if (d == 0) continue;
      d = std::min({d, at(x + 1, y) + 3, at(x, y + 1) + 3, at(x + 1, y + 1) + 4, at(x - 1, y + 1) + 4});
    }
  }
  const uint32_t deepest = *std::max_element(depth.begin(), depth.end());
  if (deepest == 0) return std::nullopt;
  double sum_x = 0.0;
  double sum_y = 0.0;
  double count = 0.0;
  for (size_t i = 0; i < depth.size(); ++i) {
    if (depth[i] != deepest) continue;
    sum_x += static_cast<double>(i % size);
    sum_y += static_cast<double>(i / size);
    count += 1.0;
  }
  const double mean_x = sum_x / count;
  const double mean_y = sum_y / count;
  std::pair<uint32_t, uint32_t> best{0, 0};
  double best_distance = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < depth.size(); ++i) {
    if (depth[i] != deepest) continue;
    const double dx = static_cast<double>(i % size) - mean_x;
    const double dy = static_cast<double>(i / size) - mean_y;
    const double distance = dx * dx + dy * dy;
    if (distance < best_distance) {
      best_distance = distance;
      best = {static_cast<uint32_t>(i % size), static_cast<uint32_t>(i / size)};
    }
  }
  return best;
}

uint8_t to_byte(float value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

uint32_t hand_cursor_size(float density) {
  const float size = toolbox::layout::rnd(kSizeAtDensityOne * toolbox::layout::display_density(density));
  return std::min(kMaxSize, static_cast<uint32_t>(size));
}

CursorImage rasterize_hand_cursor(Hand hand, float density) {
  const uint32_t size = hand_cursor_size(density);
  const int outline = std::max(1, static_cast<int>(toolbox::layout::rnd(static_cast<float>(size) / kSizeAtDensityOne)));
  // Both hands fill the same box, whatever their margins in the em square: the ink is
  // scaled to the image less the outline and one clear texel on every side.
  const uint32_t room = size - 2 * (static_cast<uint32_t>(outline) + 1);
  float px = static_cast<float>(size);
  std::optional<LaidOutGlyph> glyph = layout_hand(hand, px);
  if (!glyph || glyph->width == 0 || glyph->height == 0) return {};
  px *= static_cast<float>(room) / static_cast<float>(std::max(glyph->width, glyph->height));
  glyph = layout_hand(hand, px);
  // Anti-aliased edges can round the ink box a texel over.
  for (int attempt = 0; attempt < 4 && glyph && std::max(glyph->width, glyph->height) > room; ++attempt) {
    px *= 0.97f;
    glyph = layout_hand(hand, px);
  }
  if (!glyph) return {};

  const std::vector<uint8_t> hand_coverage = centred_coverage(*glyph, size);
  const auto hot_spot = deepest_point(hand_coverage, size);
  if (!hot_spot) return {};
  const std::vector<uint8_t> outline_coverage = dilate(hand_coverage, size, outline);

  CursorImage image;
  image.width = size;
  image.height = size;
  image.hot_x = hot_spot->first;
  image.hot_y = hot_spot->second;
  image.pixels.assign(size_t{size} * size * 4, 0);
  for (size_t i = 0; i < hand_coverage.size(); ++i) {
    // The hand over its outline, in straight alpha.
    const float c = static_cast<float>(hand_coverage[i]) / 255.0f;
    // Doubled, so that a one-texel ring stays opaque beside a partly covered edge texel.
    const float o = std::min(1.0f, 2.0f * static_cast<float>(outline_coverage[i]) / 255.0f);
    const float alpha = c + o * (1.0f - c);
    if (!(alpha > 0.0f)) continue;
    for (size_t channel = 0; channel < 3; ++channel) {
      const float value = (kHandColor[channel] * c + kOutlineColor[channel] * o * (1.0f - c)) / alpha;
      image.pixels[i * 4 + channel] = to_byte(value);
    }
    image.pixels[i * 4 + 3] = to_byte(alpha * 255.0f);
  }
  return image;
}

}  // namespace sim_render::labels::cursors
