#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sim_render/frame/overlay.h"
#include "sim_render/toolbox/colors.h"
#include "sim_render/toolbox/layout.h"
#include "sim_render/toolbox/toolbox_vertex.h"
#include "sim_render/toolbox/toolbox_view.h"

// The toolbox as signed-distance shapes: one quad per shape, anti-aliased by the shader.
namespace sim_render::toolbox::mesh {

using ShapeParams = std::array<float, 4>;

// Six vertices: (top-left, top-right, bottom-right) and (top-left, bottom-right,
// bottom-left), local (-1, -1) at the top-left corner and (1, 1) at the bottom-right.
void push_shape(std::vector<ToolboxVertex>& vertices, const Rect& rect, const Rgba& color, Shape shape,
                const ShapeParams& params);

// Parameters are normalised by m = max(min(half-width, half-height), 1).
// (radius / m clamped to 0..0.99, half-width / m, half-height / m, 0).
ShapeParams rounded_box_params(const Rect& rect, float radius);
// (stroke / m clamped to 0.02..0.5, radius / m clamped to 0..0.99, half-width / m,
// half-height / m).
ShapeParams ring_params(const Rect& rect, float stroke, float radius);
// (corner radius as a fraction of the half-height, half-width / half-height at least 1,
// 0, 0).
ShapeParams pill_params(const Rect& rect, float radius_fraction);

void push_rounded_box(std::vector<ToolboxVertex>& vertices, const Rect& rect, const Rgba& color, float radius);

// The rectangle scaled about its centre by 1 + 0.045 t; unchanged for t <= 0.
Rect hover_rect(const Rect& rect, float t);

// A full-window dimming box (black at 0.45 alpha) and the panel behind a picker or menu.
void append_modal_shell(std::vector<ToolboxVertex>& vertices, float width, float height, const Rect& panel,
                        float radius, float alpha);

// A dark rounded square with the port kind's 5 x 5 dot picture, centred in the rectangle.
void append_port_tool_glyph(std::vector<ToolboxVertex>& vertices, const Rect& rect, PortKind kind, float alpha);

// A filled rounded rectangle drawn over the toolbox (the lesson panel's boxes): the
// overlay's quad, colour (r, g, b, a), rectangle and corner radius.
using OverlayPanel = frame::OverlayQuad;

// Rebuilds `vertices` with the frame's toolbox shapes for a width x height window and
// returns the vertex count. With an opacity of 0.001 or less only the overlay panels are
// made. The caller uploads the list ("toolbox_vertices").
uint32_t prepare_toolbox_draw(std::vector<ToolboxVertex>& vertices, float width, float height, const ToolboxView& view,
                              std::span<const OverlayPanel> overlay_panels);

// Icon outlines for the label pass: the icon's quad four times, shifted one pixel left,
// right, up and down, at 0.9 x alpha in the outline style. The icon is drawn on top of
// them by the caller.
inline constexpr uint32_t kIconOutlineStyle = 3;

struct LabelPlacement {
  float x = 0.0f;
  float y = 0.0f;
  float alpha = 0.0f;
  uint32_t style = 0;
  friend constexpr bool operator==(const LabelPlacement&, const LabelPlacement&) = default;
};

std::array<LabelPlacement, 4> icon_outline_placements(float x, float y, float alpha);

// Pushes the four outline copies through the label pass's quad builder, called as
// push_label_quad(vertices, x, y, icon, uv, alpha, style, inset) with the half-texel
// uv inset on.
template <typename Vertices, typename Label, typename UvRect, typename PushLabelQuad>
void push_icon_outline_quads(Vertices& vertices, float x, float y, const Label& icon, const UvRect& uv, float alpha,
                             PushLabelQuad&& push_label_quad) {
  for (const LabelPlacement& p : icon_outline_placements(x, y, alpha)) {
    push_label_quad(vertices, p.x, p.y, icon, uv, p.alpha, p.style, true);
  }
}

}  // namespace sim_render::toolbox::mesh
