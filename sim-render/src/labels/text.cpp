/*
 * Turns label text into RGBA bitmaps, measures text, and formats cell coordinates as short
 * strings. Rasterizing and measuring both lay the text out at twice the requested size; the bitmap
 * reports this as a scale of 2, while the measured width is halved before it is returned. A
 * coordinate label goes from world floats to saturated cell numbers, then digit by digit into a
 * stack buffer that is checked and copied out. Unusable text gives an empty label, an empty view
 * or a zero width rather than an error.
 */
#include "sim_render/labels/text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "labels/font_face.h"
#include "labels/utf8.h"

namespace sim_render::labels::text {
namespace {

using font_face::Coverage;
using font_face::Font;

// Texels of empty border kept around every label, so linear filtering at half size never
// reads a neighbour in the atlas.
constexpr int64_t kMargin = 4;

// A label dimension; a result below 2 becomes 1.
uint32_t label_extent(int64_t extent) {
  if (extent < 2) return 1;
  return static_cast<uint32_t>(std::min<int64_t>(extent, std::numeric_limits<uint32_t>::max()));
}

// The cell coordinate of a world coordinate, saturating to i32; not-a-number gives 0.
int32_t cell_coordinate(float world) {
  // Cells are two world units wide and centred on even numbers: -1.0 up to just under 1.0 is cell
  // 0, and 1.0 starts cell 1.
  const float cell = std::floor((world + 1.0f) / 2.0f);
  if (std::isnan(cell)) return 0;
  // Casting an out-of-range float to an integer is undefined, so both ends are tested first. 2^31
  // is exact as a float, INT32_MAX is not.
  if (cell >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (cell < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(cell);
}

}  // namespace

RasterizedLabel rasterize_label_crisp(std::string_view text, float size) {
  if (text.empty()) return {};
  const auto glyphs = font_face::layout_text(Font::Text, text, 2.0f * size, Coverage::Keep);
  if (glyphs.empty()) return {};

  struct Placed {
    int64_t x;
    int64_t y;
  };
  std::vector<Placed> placed;
  placed.reserve(glyphs.size());
  int64_t min_x = std::numeric_limits<int64_t>::max();
  int64_t min_y = std::numeric_limits<int64_t>::max();
  int64_t max_x = std::numeric_limits<int64_t>::min();
  int64_t max_y = std::numeric_limits<int64_t>::min();
  // Spaces (empty bitmaps) count too, so a text's white space keeps its room.
  for (const auto& glyph : glyphs) {
    // Floor rather than truncation, so negative positions snap the same way as positive ones: -0.5
    // becomes -1, not 0.
    const Placed p{static_cast<int64_t>(std::floor(glyph.x)), static_cast<int64_t>(std::floor(glyph.y))};
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x + static_cast<int64_t>(glyph.width));
    max_y = std::max(max_y, p.y + static_cast<int64_t>(glyph.height));
    placed.push_back(p);
  }

  RasterizedLabel label;
  // Glyphs spanning x from -1 to 19 give 20 + 2 * 4 = 28 texels.
  label.width = label_extent(max_x - min_x + 2 * kMargin);
  label.height = label_extent(max_y - min_y + 2 * kMargin);
  label.scale = 2.0f;
  label.pixels.assign(static_cast<size_t>(label.width) * label.height * 4, 0);
  const auto width = static_cast<int64_t>(label.width);
  const auto height = static_cast<int64_t>(label.height);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const auto& glyph = glyphs[i];
    const int64_t origin_x = placed[i].x - min_x + kMargin;
    const int64_t origin_y = placed[i].y - min_y + kMargin;
    for (uint32_t row = 0; row < glyph.height; ++row) {
      const int64_t y = origin_y + row;
      // The box was built around these same glyphs, so the bounds tests only matter when
      // label_extent has capped a dimension.
      if (y < 0 || y >= height) continue;
      for (uint32_t column = 0; column < glyph.width; ++column) {
        const int64_t x = origin_x + column;
        if (x < 0 || x >= width) continue;
        const uint8_t c = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
        // Skipping zero coverage keeps what an overlapping earlier glyph wrote; non-zero coverage
        // replaces it without blending.
        if (c == 0) continue;
        uint8_t* texel = &label.pixels[(static_cast<size_t>(y) * label.width + static_cast<size_t>(x)) * 4];
        texel[0] = 255;
        texel[1] = 255;
        texel[2] = 255;
        texel[3] = c;
      }
    }
  }
  return label;
}

float measure_text_width(std::string_view text, float size) {
  const auto codepoints = utf8::decode(text);
  if (!codepoints) return 0.0f;
  const auto first = std::find_if_not(codepoints->begin(), codepoints->end(), utf8::is_white_space);
  if (first == codepoints->end()) return 0.0f;
  // base() of the reverse search points one past the last visible character, and a visible one is
  // known to exist here.
  const auto last = std::find_if_not(codepoints->rbegin(), codepoints->rend(), utf8::is_white_space).base();
  // Back to byte offsets: the trimmed characters are white space, all of known length.
  size_t leading_bytes = 0;
  // White space reaches only U+3000, so three bytes is the longest case. Two spaces, "a" and
  // U+00A0 give 2 leading and 2 trailing bytes, leaving 1 of 5.
  for (auto it = codepoints->begin(); it != first; ++it) leading_bytes += *it < 0x80 ? 1 : (*it < 0x800 ? 2 : 3);
  size_t trailing_bytes = 0;
  for (auto it = last; it != codepoints->end(); ++it) trailing_bytes += *it < 0x80 ? 1 : (*it < 0x800 ? 2 : 3);
  const std::string_view trimmed = text.substr(leading_bytes, text.size() - leading_bytes - trailing_bytes);

  const auto glyphs = font_face::layout_text(Font::Text, trimmed, 2.0f * size, Coverage::Skip);
  if (glyphs.empty()) return 0.0f;
  float min_x = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  for (const auto& glyph : glyphs) {
    // Positions are not floored here, unlike in rasterize_label_crisp, so the width can be
    // fractional.
    min_x = std::min(min_x, glyph.x);
    max_x = std::max(max_x, glyph.x + static_cast<float>(glyph.width));
  }
  return std::max((max_x - min_x) / 2.0f, 0.0f);
}

// Accepts any valid UTF-8, not just ASCII. The result points into the buffer, which must outlive
// it.
std::string_view label_ascii(std::span<const char> buffer, size_t length) {
  if (length > buffer.size()) return {};
  const std::string_view text(buffer.data(), length);
  if (!utf8::decode(text)) return {};
  return text;
}

size_t write_axis(std::span<char> buffer, int32_t value, char negative, char positive) {
  // |INT32_MIN| does not fit in i32, so the magnitude is taken in u32.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char digits[10];
  size_t count = 0;
  // The digits come out lowest first and are reversed below; the loop body runs once even for 0,
  // so zero prints as "0".
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  // Room for the digits and the direction letter is checked before anything is written, so a
  // return of 0 leaves the buffer untouched.
  if (buffer.size() < count + 1) return 0;
  for (size_t i = 0; i < count; ++i) buffer[i] = digits[count - 1 - i];
  buffer[count] = value < 0 ? negative : positive;
  return count + 1;
}

std::string coordinate_label_text(float center_x, float center_y) {
  // The longest label needs 23 characters: ten digits and a letter for each axis, plus the space.
  // Centre (-3, 4) gives cells -1 and 2, hence "1W 2N".
  char buffer[24] = {};
  size_t length = write_axis(std::span<char>(buffer), cell_coordinate(center_x), 'W', 'E');
  buffer[length++] = ' ';
  length += write_axis(std::span<char>(buffer).subspan(length), cell_coordinate(center_y), 'S', 'N');
  return std::string(label_ascii(std::span<const char>(buffer), length));
}

}  // namespace sim_render::labels::text
