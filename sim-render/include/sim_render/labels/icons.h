#pragma once

#include <cstdint>
#include <string_view>

#include "sim_render/labels/text.h"
#include "sim_render/toolbox/layout.h"

// Icon glyphs from the embedded icon fonts, and the placement of a glyph in a button.
namespace sim_render::labels::icons {

using text::RasterizedLabel;

// The three embedded fonts.
enum class Font : uint8_t {
  Text = 0,     // Roboto Mono Regular
  Icons = 1,    // Material Icons Regular
  Symbols = 2,  // Material Symbols Outlined
};

// What a toolbox button shows: a codepoint of one of the icon fonts, a short text, or nothing.
struct GlyphSpec {
  enum class Kind : uint8_t { IconFont = 0, SymbolFont = 1, Text = 2, None = 3 };
  Kind kind = Kind::None;
  char32_t codepoint = 0;
  // Static text for Kind::Text (the HUD's letters).
  std::string_view text;

  static constexpr GlyphSpec icon(char32_t cp) { return {Kind::IconFont, cp, {}}; }
  static constexpr GlyphSpec symbol(char32_t cp) { return {Kind::SymbolFont, cp, {}}; }
  static constexpr GlyphSpec letters(std::string_view t) { return {Kind::Text, 0, t}; }
  static constexpr GlyphSpec none() { return {}; }
  friend constexpr bool operator==(const GlyphSpec&, const GlyphSpec&) = default;
};

// Parses all three fonts now (each still only once per process), so that no frame pays
// for it; the program does it on a worker thread at start-up.
void load_fonts();

// The first glyph of `text` in `font`, laid out at twice `size`, coverage in the alpha
// channel only, with a 4-texel margin.
RasterizedLabel rasterize_font_glyph(Font font, std::string_view text, float size);

// A button glyph: icon codepoints at 0.56 x size; texts at 0.6 x size with a one-texel
// halo and the box centre as centroid; None gives the empty label.
RasterizedLabel rasterize_toolbox_glyph(const GlyphSpec& glyph, float size);

// Top-left corner at which to draw the label so that its centroid (or, without one, its
// alpha-weighted centre) sits on the rectangle's centre.
toolbox::Point icon_origin_in_slot(const toolbox::Rect& rect, const RasterizedLabel& label);

}  // namespace sim_render::labels::icons
