#include "sim_render/labels/icons.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "labels/font_face.h"
#include "labels/utf8.h"

namespace sim_render::labels::icons {
namespace {

using font_face::Coverage;

constexpr uint32_t kMargin = 4;
// Icons fill a button less than letters do.
constexpr float kIconScale = 0.56f;
constexpr float kLetterScale = 0.6f;
// The halo darkens nothing: it only lets a letter's edge bleed one texel outwards, faintly.
constexpr int kHaloMaxAlpha = 63;

// Raises every texel's alpha to a faint copy of its strongest edge neighbour, read from
// the alphas before the pass, so the halo is one texel wide. Colours stay as they are.
void add_halo(RasterizedLabel& label) {
  const size_t width = label.width;
  const size_t height = label.height;
  std::vector<uint8_t> before(width * height);
  for (size_t i = 0; i < before.size(); ++i) before[i] = label.pixels[i * 4 + 3];
  const auto faint = [](uint8_t a) { return static_cast<uint8_t>(std::min(3 * int{a} / 4, kHaloMaxAlpha)); };
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      uint8_t alpha = before[y * width + x];
      if (x > 0) alpha = std::max(alpha, faint(before[y * width + x - 1]));
      if (x + 1 < width) alpha = std::max(alpha, faint(before[y * width + x + 1]));
      if (y > 0) alpha = std::max(alpha, faint(before[(y - 1) * width + x]));
      if (y + 1 < height) alpha = std::max(alpha, faint(before[(y + 1) * width + x]));
      label.pixels[(y * width + x) * 4 + 3] = alpha;
    }
  }
}

}  // namespace

void load_fonts() {
  for (const Font font : {Font::Text, Font::Icons, Font::Symbols}) font_face::load_font(font);
}

RasterizedLabel rasterize_font_glyph(Font font, std::string_view text, float size) {
  const auto glyphs = font_face::layout_text(font, text, 2.0f * size, Coverage::Keep, 1);
  if (glyphs.empty()) return {};
  // Only the first glyph's shape matters; its place in the line does not.
  const auto& glyph = glyphs.front();
  RasterizedLabel label;
  label.width = std::max<uint32_t>(glyph.width + 2 * kMargin, 1);
  label.height = std::max<uint32_t>(glyph.height + 2 * kMargin, 1);
  label.scale = 2.0f;
  label.pixels.assign(static_cast<size_t>(label.width) * label.height * 4, 0);
  for (uint32_t row = 0; row < glyph.height; ++row) {
    for (uint32_t column = 0; column < glyph.width; ++column) {
      const size_t texel = static_cast<size_t>(row + kMargin) * label.width + column + kMargin;
      label.pixels[texel * 4 + 3] = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
    }
  }
  return label;
}

RasterizedLabel rasterize_toolbox_glyph(const GlyphSpec& glyph, float size) {
  switch (glyph.kind) {
    case GlyphSpec::Kind::IconFont:
      return rasterize_font_glyph(Font::Icons, utf8::encode(glyph.codepoint), kIconScale * size);
    case GlyphSpec::Kind::SymbolFont:
      return rasterize_font_glyph(Font::Symbols, utf8::encode(glyph.codepoint), kIconScale * size);
    case GlyphSpec::Kind::Text: {
      RasterizedLabel label = text::rasterize_label_crisp(glyph.text, kLetterScale * size);
      if (label.width > 1 && label.height > 1) add_halo(label);
      // Letters sit in a button by their box, not by their ink.
      const float k = std::max(label.scale, 1.0f);
      label.centroid =
          toolbox::Point{static_cast<float>(label.width) / k / 2.0f, static_cast<float>(label.height) / k / 2.0f};
      return label;
    }
    case GlyphSpec::Kind::None: break;
  }
  return {};
}

toolbox::Point icon_origin_in_slot(const toolbox::Rect& rect, const RasterizedLabel& label) {
  toolbox::Point p;
  if (label.centroid) {
    p = *label.centroid;
  } else {
    const double k = std::max(static_cast<double>(label.scale), 1.0);
    const size_t texels = std::min(static_cast<size_t>(label.width) * label.height, label.pixels.size() / 4);
    double sum = 0.0;
    double sum_x = 0.0;
    double sum_y = 0.0;
    for (size_t i = 0; i < texels; ++i) {
      const double a = label.pixels[i * 4 + 3];
      if (a == 0.0) continue;
      sum += a;
      sum_x += a * static_cast<double>(i % label.width);
      sum_y += a * static_cast<double>(i / label.width);
    }
    if (sum > 2.220446049250313e-16) {
      p = {static_cast<float>(sum_x / sum / k), static_cast<float>(sum_y / sum / k)};
    } else {
      p = {static_cast<float>(label.width / k / 2.0), static_cast<float>(label.height / k / 2.0)};
    }
  }
  return {rect.center_x() - p.x, rect.center_y() - p.y};
}

}  // namespace sim_render::labels::icons
