/*
 * Builds the toolbox's triangle geometry. Each shape becomes one quad carrying its colour, a shape
 * tag and four parameters whose meaning depends on that tag. The parameter helpers express radii
 * and strokes relative to the rectangle, and the larger pieces, such as the modal shell and port
 * glyph, are composed from rounded boxes. Functions that push only append, so call order is the
 * order in which overlapping shapes are painted.
 */
#include "sim_render/toolbox/mesh.h"

#include <cmath>

#include "sim_render/port_glyph.h"

namespace sim_render::toolbox::mesh {
namespace {

float clamp_to(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Half the shorter side, used as the unit for shape parameters; the minimum of 1 prevents division
// by zero for empty rectangles.
float normaliser(const Rect& rect) { return std::fmax(std::fmin(rect.width() * 0.5f, rect.height() * 0.5f), 1.0f); }

Rect centered_square(float cx, float cy, float half) { return {cx - half, cy - half, cx + half, cy + half}; }

}  // namespace

void push_shape(std::vector<ToolboxVertex>& vertices, const Rect& rect, const Rgba& color, Shape shape,
                const ShapeParams& params) {
  // Local coordinates run from -1 to 1 across the quad whatever its size, so the parameters must
  // carry the proportions.
  const auto vertex = [&](float x, float y, float lx, float ly) {
    return ToolboxVertex{{x, y},
                         {lx, ly},
                         {color.r, color.g, color.b, color.a},
                         {params[0], params[1], params[2], params[3]},
                         static_cast<uint32_t>(shape),
                         0};
  };
  const ToolboxVertex top_left = vertex(rect.x0, rect.y0, -1.0f, -1.0f);
  const ToolboxVertex top_right = vertex(rect.x1, rect.y0, 1.0f, -1.0f);
  const ToolboxVertex bottom_right = vertex(rect.x1, rect.y1, 1.0f, 1.0f);
  const ToolboxVertex bottom_left = vertex(rect.x0, rect.y1, -1.0f, 1.0f);
  // Two triangles sharing the diagonal from top left to bottom right: six vertices per shape, with
  // no index buffer.
  vertices.insert(vertices.end(), {top_left, top_right, bottom_right, top_left, bottom_right, bottom_left});
}

ShapeParams rounded_box_params(const Rect& rect, float radius) {
  const float m = normaliser(rect);
  // A 100 by 40 box with radius 10 has m = 20 and gives 0.5, 2.5 and 1.0.
  return {clamp_to(radius / m, 0.0f, 0.99f), rect.width() * 0.5f / m, rect.height() * 0.5f / m, 0.0f};
}

ShapeParams ring_params(const Rect& rect, float stroke, float radius) {
  const float m = normaliser(rect);
  // The order differs from rounded_box_params: the stroke comes first and moves the radius and
  // half sizes along by one.
  return {clamp_to(stroke / m, 0.02f, 0.5f), clamp_to(radius / m, 0.0f, 0.99f), rect.width() * 0.5f / m,
          rect.height() * 0.5f / m};
}

ShapeParams pill_params(const Rect& rect, float radius_fraction) {
  const float half_height = rect.height() * 0.5f;
  // Here the unit is half the height alone. A flat rectangle gets aspect 1 instead of a division
  // by zero, and a tall one is raised to 1.
  const float aspect = half_height > 0.0f ? rect.width() * 0.5f / half_height : 1.0f;
  return {radius_fraction, std::fmax(aspect, 1.0f), 0.0f, 0.0f};
}

void push_rounded_box(std::vector<ToolboxVertex>& vertices, const Rect& rect, const Rgba& color, float radius) {
  push_shape(vertices, rect, color, Shape::RoundedBox, rounded_box_params(rect, radius));
}

Rect hover_rect(const Rect& rect, float t) {
  // Written as a negation so that NaN also returns the rectangle unchanged.
  if (!(t > 0.0f)) return rect;
  // At t = 1 a side of 100 becomes 104.5 about the same centre.
  const float scale = 1.0f + 0.045f * t;
  const float half_w = rect.width() * 0.5f * scale;
  const float half_h = rect.height() * 0.5f * scale;
  const float cx = rect.center_x();
  const float cy = rect.center_y();
  return {cx - half_w, cy - half_h, cx + half_w, cy + half_h};
}

void append_modal_shell(std::vector<ToolboxVertex>& vertices, float width, float height, const Rect& panel,
                        float radius, float alpha) {
  // The window-wide dimming goes in before the panel; reversed, it would darken the panel as well.
  push_rounded_box(vertices, {0.0f, 0.0f, width, height}, {0.0f, 0.0f, 0.0f, 0.45f * alpha}, 0.0f);
  push_rounded_box(vertices, panel, with_alpha(colors::kPanel, alpha), radius);
}

void append_port_tool_glyph(std::vector<ToolboxVertex>& vertices, const Rect& rect, PortKind kind, float alpha) {
  const float c = std::fmin(rect.width(), rect.height());
  const float cx = rect.center_x();
  const float cy = rect.center_y();
  const float side = 0.72f * c;
  push_rounded_box(vertices, centered_square(cx, cy, side * 0.5f), with_alpha(colors::kGlyphBacking, alpha),
                   0.1f * side);

  const Rgba dot_color = with_alpha(port_kind_color(kind), alpha);
  // The dots fit on the backing: for c = 100 the outer dots reach 26 + 4 = 30 from the centre, and
  // the backing reaches 36.
  const float dot_half = 0.04f * c;
  const float dot_radius = 0.18f * (2.0f * dot_half);
  const auto rows = port_glyph::port_glyph_rows(kind);
  for (int row = 0; row < port_glyph::kGlyphSize; ++row) {
    // k is the column's offset from the centre, so k + 2 turns it into the column index 0 to 4.
    for (int k = -2; k <= 2; ++k) {
      if (!port_glyph::glyph_dot(rows, row, k + 2)) continue;
      const float dx = 0.13f * c * static_cast<float>(k);
      const float dy = 0.13f * c * static_cast<float>(row - 2);
      push_rounded_box(vertices, centered_square(cx + dx, cy + dy, dot_half), dot_color, dot_radius);
    }
  }
}

std::array<LabelPlacement, 4> icon_outline_placements(float x, float y, float alpha) {
  // Returns just the four one-pixel offsets, slightly fainter than alpha; the caller places the
  // icon itself.
  const float outline_alpha = 0.9f * alpha;
  return {{{x - 1.0f, y, outline_alpha, kIconOutlineStyle},
           {x + 1.0f, y, outline_alpha, kIconOutlineStyle},
           {x, y - 1.0f, outline_alpha, kIconOutlineStyle},
           {x, y + 1.0f, outline_alpha, kIconOutlineStyle}}};
}

}  // namespace sim_render::toolbox::mesh
