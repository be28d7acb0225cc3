#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim_render/toolbox/layout.h"

// Text rasterised on the processor from the embedded Roboto Mono: white texels whose
// alpha carries the coverage, made at twice the drawn size and drawn at half their texel
// size, so text is 2 x 2 supersampled.
namespace sim_render::labels::text {

struct RasterizedLabel {
  // RGBA, 8 bits per channel, row-major, width * height * 4 bytes.
  std::vector<uint8_t> pixels;
  // The point to put on a button's centre, in window pixels from the top-left corner.
  std::optional<toolbox::Point> centroid;
  uint32_t width = 0;
  uint32_t height = 0;
  // Texels per window pixel: 2 for every rasterised label, 1 for the empty label.
  float scale = 1.0f;

  bool empty() const { return width == 0 || height == 0; }
};

// The text laid out at twice `size` and rasterised with a 4-texel margin on every side;
// the empty label for an empty text or one without glyphs.
RasterizedLabel rasterize_label_crisp(std::string_view text, float size);

// Width in window pixels of the text drawn at `size`, white space at both ends ignored.
float measure_text_width(std::string_view text, float size);

// The first `length` bytes of the buffer as UTF-8 text; empty when they are not valid UTF-8
// (or `length` exceeds the buffer).
std::string_view label_ascii(std::span<const char> buffer, size_t length);

// Writes the decimal digits of |value| and then `negative` when value < 0, else `positive`;
// returns the number of bytes written (at most 11). The buffer must hold 11 bytes.
size_t write_axis(std::span<char> buffer, int32_t value, char negative, char positive);

// The camera coordinate label for a camera centre in world units: the cell under the
// centre as "<x><W|E> <y><S|N>", e.g. "2W 0N" for (-5.0, 0.9).
std::string coordinate_label_text(float center_x, float center_y);

}  // namespace sim_render::labels::text
