#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim_render/labels/icons.h"

// The embedded fonts as FreeType faces: parsed on first use, once per process, never
// released; and the plain horizontal layout every label is built from.
namespace sim_render::labels::font_face {

using icons::Font;

// How a font is named in the fatal message when it cannot be parsed.
std::string_view font_display_name(Font font);

struct ParsedFace;

// Face 0 of `bytes`. A font that cannot be parsed is a broken build: logs at ERROR naming
// the font and aborts.
ParsedFace* parse_face_or_abort(Font font, std::span<const std::byte> bytes);

// Parses the font unless an earlier call already did; safe from any thread.
void load_font(Font font);

// One glyph of a laid-out text, in pixels with y growing downwards; (x, y) is the top-left
// corner of its coverage bitmap.
struct LaidOutGlyph {
  uint32_t glyph_index = 0;
  float px = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  uint32_t width = 0;
  uint32_t height = 0;
  // width * height bytes, row-major, 0..255; left empty when not asked for.
  std::vector<uint8_t> coverage;
};

enum class Coverage : uint8_t { Skip = 0, Keep = 1 };

// The text laid out on one line with `font` at pixel size `px`, starting at (0, 0) with
// the baseline at the font's ascender, advances plus kerning between glyphs. Text that is
// not valid UTF-8, or a size outside (0, kMaxPixelSize], gives no glyphs. At most
// `max_glyphs` glyphs are laid out.
std::vector<LaidOutGlyph> layout_text(Font font, std::string_view text, float px, Coverage coverage,
                                      size_t max_glyphs = std::numeric_limits<size_t>::max());

// Labels bigger than this are never drawn; refusing them keeps a bad size from asking for
// gigabytes of coverage.
inline constexpr float kMaxPixelSize = 4096.0f;

}  // namespace sim_render::labels::font_face
