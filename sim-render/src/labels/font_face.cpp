#include "labels/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "labels/utf8.h"
#include "sim_core/fatal.h"
#include "sim_render/labels/embedded_fonts.h"

namespace sim_render::labels::font_face {

// Each font has its own FreeType library object: faces of one library must not be created
// or used from two threads at once, and the fonts are initialised independently.
struct ParsedFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // Glyph loading changes the face's glyph slot and size, so one caller at a time.
  std::mutex mutex;
  // The character size last set, in 26.6 pixels; setting it again is skipped.
  FT_F26Dot6 char_size = 0;
};

namespace {

[[noreturn]] void abort_unparsable(Font font, int ft_error,
                                   sim_core::SourceLocation location = sim_core::SourceLocation::current()) {
  sim_core::fatal("embedded font cannot be parsed: " + std::string(font_display_name(font)) + " (FreeType error " +
                      std::to_string(ft_error) + ")",
                  location);
}

std::span<const std::byte> embedded_bytes(Font font) {
  switch (font) {
    case Font::Text: return fonts::roboto_mono();
    case Font::Icons: return fonts::material_icons();
    case Font::Symbols: return fonts::material_symbols();
  }
  return {};
}

// Each font is parsed when a label first needs it, once.
ParsedFace& face_of(Font font) {
  switch (font) {
    case Font::Text: {
      static ParsedFace* const face = parse_face_or_abort(Font::Text, embedded_bytes(Font::Text));
      return *face;
    }
    case Font::Icons: {
      static ParsedFace* const face = parse_face_or_abort(Font::Icons, embedded_bytes(Font::Icons));
      return *face;
    }
    case Font::Symbols: {
      static ParsedFace* const face = parse_face_or_abort(Font::Symbols, embedded_bytes(Font::Symbols));
      return *face;
    }
  }
  sim_core::fatal("unknown embedded font");
}

std::vector<uint8_t> copy_coverage(const FT_Bitmap& bitmap) {
  std::vector<uint8_t> out(static_cast<size_t>(bitmap.width) * bitmap.rows);
  if (out.empty() || bitmap.buffer == nullptr) return out;
  const size_t pitch = static_cast<size_t>(std::abs(bitmap.pitch));
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // A negative pitch stores the rows bottom-up.
    const unsigned source_row = bitmap.pitch >= 0 ? row : bitmap.rows - 1 - row;
    std::memcpy(out.data() + static_cast<size_t>(row) * bitmap.width, bitmap.buffer + source_row * pitch, bitmap.width);
  }
  return out;
}

constexpr float from_26_6(FT_Pos v) { return static_cast<float>(v) / 64.0f; }

}  // namespace

std::string_view font_display_name(Font font) {
  switch (font) {
    case Font::Text: return "RobotoMono TTF";
    case Font::Icons: return "MaterialIcons TTF";
    case Font::Symbols: return "MaterialSymbols TTF";
  }
  return "unknown font";
}

ParsedFace* parse_face_or_abort(Font font, std::span<const std::byte> bytes) {
  auto* parsed = new ParsedFace();  // kept for the life of the process
  FT_Error error = FT_Init_FreeType(&parsed->library);
  if (error != 0) abort_unparsable(font, error);
  error = FT_New_Memory_Face(parsed->library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                             static_cast<FT_Long>(bytes.size()), 0, &parsed->face);
  if (error != 0) abort_unparsable(font, error);
  if (!FT_IS_SCALABLE(parsed->face)) abort_unparsable(font, FT_Err_Invalid_File_Format);
  return parsed;
}

std::vector<LaidOutGlyph> layout_text(Font font, std::string_view text, float px, Coverage coverage,
                                      size_t max_glyphs) {
  std::vector<LaidOutGlyph> glyphs;
  if (!(px > 0.0f) || !(px <= kMaxPixelSize) || text.empty() || max_glyphs == 0) return glyphs;
  const auto codepoints = utf8::decode(text);
  if (!codepoints || codepoints->empty()) return glyphs;

  ParsedFace& parsed = face_of(font);
  const std::lock_guard lock(parsed.mutex);
  FT_Face face = parsed.face;
  // 72 dpi makes one point one pixel; the 26.6 size keeps fractional pixel sizes.
  const FT_F26Dot6 char_size = std::max<FT_F26Dot6>(1, std::lround(px * 64.0f));
  if (char_size != parsed.char_size) {
    if (FT_Set_Char_Size(face, 0, char_size, 72, 72) != 0) {
      parsed.char_size = 0;
      return glyphs;
    }
    parsed.char_size = char_size;
  }
  // The unrounded ascender: the size metrics round it to whole pixels.
  const FT_Pos ascender = FT_MulFix(face->ascender, face->size->metrics.y_scale);
  const bool kerning = FT_HAS_KERNING(face);

  glyphs.reserve(std::min(codepoints->size(), max_glyphs));
  FT_Pos pen = 0;
  FT_UInt previous = 0;
  for (const char32_t c : *codepoints) {
    if (glyphs.size() >= max_glyphs) break;
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (kerning && previous != 0 && index != 0) {
      FT_Vector delta{};
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &delta) == 0) pen += delta.x;
    }
    // Unhinted outlines keep the fractional advances and the shapes of the design.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    // Roboto Mono marks its glyphs as overlapping, for which FreeType supersamples 4 x 4
    // and takes several times longer; the plain non-zero fill differs only where two
    // contours' edges cross within a texel.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) slot->outline.flags &= ~FT_OUTLINE_OVERLAP;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
    LaidOutGlyph glyph;
    glyph.glyph_index = index;
    glyph.px = px;
    glyph.x = from_26_6(pen) + static_cast<float>(slot->bitmap_left);
    glyph.y = from_26_6(ascender) - static_cast<float>(slot->bitmap_top);
    glyph.width = slot->bitmap.width;
    glyph.height = slot->bitmap.rows;
    if (coverage == Coverage::Keep) glyph.coverage = copy_coverage(slot->bitmap);
    glyphs.push_back(std::move(glyph));
    pen += slot->advance.x;
    previous = index;
  }
  return glyphs;
}

void load_font(Font font) { (void)face_of(font); }

}  // namespace sim_render::labels::font_face
