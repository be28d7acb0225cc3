/*
 * Appends squares, traces and outlines to a GridMesh as triangles in world units. A cell is 2
 * units wide and centred at twice its coordinates, with y growing upward, so neighbours meet at an
 * offset of 1 from each centre. Every shape ends in push_fill_quad, which adds six vertices at the
 * end, so the order of calls is the order in the mesh. Shapes that overlap, such as shadow, trace
 * and live core, depend on it.
 */
#include "sim_render/grid/primitives.h"

#include <algorithm>
#include <iterator>

namespace sim_render::grid::mesh {

namespace {

using namespace sim_core::cell;

// Trace half-width of the widest trace; a maskless trace is never drawn smaller.
constexpr float kDotMinHalfSize = 0.68f;
constexpr float kBridgeOutlineInner = 0.68f;
constexpr float kBridgeOutlineOuter = 0.74f;

}  // namespace

// Floats hold integers exactly up to 2^24 in magnitude; beyond that, neighbouring cells can round
// to the same centre.
Vec2 cell_center(Cell c) { return {2.0f * static_cast<float>(c.x), 2.0f * static_cast<float>(c.y)}; }

// Splits the quad along the diagonal from top_left to bottom_right. Corners passed in the named
// order give both triangles the same clockwise winding with y upward.
void push_fill_quad(GridMesh& mesh, Vec2 top_left, Vec2 top_right, Vec2 bottom_right, Vec2 bottom_left, Rgba color) {
  const auto vertex = [&color](Vec2 p) { return GridVertex{{p.x, p.y}, {color.r, color.g, color.b, color.a}}; };
  // One append of the six vertices: a single capacity check instead of six.
  const GridVertex quad[6] = {vertex(top_left), vertex(top_right),    vertex(bottom_right),
                              vertex(top_left), vertex(bottom_right), vertex(bottom_left)};
  mesh.insert(mesh.end(), std::begin(quad), std::end(quad));
}

void push_rect(GridMesh& mesh, float x0, float y0, float x1, float y1, Rgba color) {
  push_fill_quad(mesh, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}, color);
}

void push_center_square(GridMesh& mesh, int32_t x, int32_t y, float half, Rgba color) {
  const Vec2 c = cell_center({x, y});
  push_rect(mesh, c.x - half, c.y - half, c.x + half, c.y + half, color);
}

void push_cell_quad(GridMesh& mesh, Cell c, Rgba color) { push_center_square(mesh, c.x, c.y, 1.0f, color); }

// Builds a trace from a centre square and one arm per direction reaching the cell edge, where the
// neighbour's arm continues it. For half_width 0.75 and kEast at the origin, the square spans
// -0.75 to 0.75 and the arm runs from x = 0.75 to 1.
void push_trace_at(GridMesh& mesh, float cx, float cy, Connections mask, float half_width, Rgba color,
                   bool draw_centre) {
  // Stray bits must go first, or they would count as a connection and suppress the square for an
  // unconnected cell.
  mask &= kAllDirections;
  const float w = half_width;
  const float g = mask != 0 ? w : std::max(w, kDotMinHalfSize);
  if (mask == 0 || draw_centre) push_rect(mesh, cx - g, cy - g, cx + g, cy + g, color);
  // Arms start at the square's edge instead of its centre, so the pieces do not overlap and a
  // translucent colour is not blended twice.
  if ((mask & kEast) != 0) push_rect(mesh, cx + g, cy - w, cx + 1.0f, cy + w, color);
  if ((mask & kWest) != 0) push_rect(mesh, cx - 1.0f, cy - w, cx - g, cy + w, color);
  if ((mask & kNorth) != 0) push_rect(mesh, cx - w, cy + g, cx + w, cy + 1.0f, color);
  if ((mask & kSouth) != 0) push_rect(mesh, cx - w, cy - 1.0f, cx + w, cy - g, color);
}

void push_live_trace_layer(GridMesh& mesh, Cell c, Connections mask, float half_width, Rgba color, bool live,
                           bool metal_style) {
  const Vec2 p = cell_center(c);
  if (metal_style) {
    // The shadow is the same shape drawn slightly wider, so a thin rim of it stays visible beside
    // the trace pushed next.
    push_trace_at(mesh, p.x, p.y, mask, half_width + 0.07f, colors::kBridgeShadow, true);
  } else {
    push_trace_at(mesh, p.x, p.y, mask, half_width + 0.09f, colors::kShadow, true);
  }
  push_trace_at(mesh, p.x, p.y, mask, half_width, color, true);
  if (live) push_trace_at(mesh, p.x, p.y, mask, kLiveCoreHalfWidth, colors::kLiveCore, true);
}

// Adds two thin strips along the sides of a straight trace. A mask that is empty or uses both axes
// gets none.
void push_bridge_trace_side_outlines(GridMesh& mesh, float cx, float cy, Connections mask) {
  mask &= kAllDirections;
  const Rgba color = colors::kBridgeOutline;
  const Connections horizontal = kEast | kWest;
  const Connections vertical = kNorth | kSouth;
  if (mask != 0 && (mask & horizontal) == 0) {
    // A connected end runs to the cell edge and an open end stops at 0.68. With kNorth alone at
    // the origin, the strips span y from -0.68 to 1.
    const float top = cy + ((mask & kNorth) != 0 ? 1.0f : kBridgeOutlineInner);
    const float bottom = cy - ((mask & kSouth) != 0 ? 1.0f : kBridgeOutlineInner);
    push_rect(mesh, cx - kBridgeOutlineOuter, bottom, cx - kBridgeOutlineInner, top, color);
    push_rect(mesh, cx + kBridgeOutlineInner, bottom, cx + kBridgeOutlineOuter, top, color);
  } else if (mask != 0 && (mask & vertical) == 0) {
    const float right = cx + ((mask & kEast) != 0 ? 1.0f : kBridgeOutlineInner);
    const float left = cx - ((mask & kWest) != 0 ? 1.0f : kBridgeOutlineInner);
    push_rect(mesh, left, cy + kBridgeOutlineInner, right, cy + kBridgeOutlineOuter, color);
    push_rect(mesh, left, cy - kBridgeOutlineOuter, right, cy - kBridgeOutlineInner, color);
  }
}

void push_bridge_patch(GridMesh& mesh, Cell c, sim_core::board::SiliconKind kind, bool live) {
  const Rgba base = silicon_color(kind);
  push_center_square(mesh, c.x, c.y, kGatePatchHalfSize, live ? brightened(base) : base);
}

void push_inset_outline(GridMesh& mesh, Vec2 top_left, Vec2 top_right, Vec2 bottom_right, Vec2 bottom_left,
                        Rgba color) {
  // Each inner corner moves in on both axes, so the four sides meet along diagonals and do not
  // overlap at the corners. This expects an upright rectangle with its top at the larger y.
  const float t = kInsetThickness;
  const Vec2 inner_tl{top_left.x + t, top_left.y - t};
  const Vec2 inner_tr{top_right.x - t, top_right.y - t};
  const Vec2 inner_br{bottom_right.x - t, bottom_right.y + t};
  const Vec2 inner_bl{bottom_left.x + t, bottom_left.y + t};
  push_fill_quad(mesh, top_left, top_right, inner_tr, inner_tl, color);
  push_fill_quad(mesh, top_right, bottom_right, inner_br, inner_tr, color);
  push_fill_quad(mesh, bottom_right, bottom_left, inner_bl, inner_br, color);
  push_fill_quad(mesh, bottom_left, top_left, inner_tl, inner_bl, color);
}

void push_cell_range_inset_outline(GridMesh& mesh, Cell corner_a, Cell corner_b, Rgba color) {
  // The corners may come in any order. Cells (3, 1) and (1, 2) give centres (2, 2) and (6, 4), and
  // so a box from (1, 1) to (7, 5).
  const Vec2 low = cell_center({std::min(corner_a.x, corner_b.x), std::min(corner_a.y, corner_b.y)});
  const Vec2 high = cell_center({std::max(corner_a.x, corner_b.x), std::max(corner_a.y, corner_b.y)});
  const float x0 = low.x - 1.0f;
  const float y0 = low.y - 1.0f;
  const float x1 = high.x + 1.0f;
  const float y1 = high.y + 1.0f;
  push_inset_outline(mesh, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}, color);
}

void push_selection_fill(GridMesh& mesh, std::span<const Cell> cells, int32_t dx, int32_t dy, Rgba color) {
  for (const Cell c : cells) push_cell_quad(mesh, offset(c, dx, dy), color);
}

}  // namespace sim_render::grid::mesh
