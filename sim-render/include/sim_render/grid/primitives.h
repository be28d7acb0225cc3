#pragma once

#include <cstdint>
#include <span>

#include "sim_core/board/board.h"
#include "sim_core/camera/camera.h"
#include "sim_core/cell.h"
#include "sim_render/grid/colors.h"
#include "sim_render/grid/grid_vertex.h"

// Shape primitives of the board drawing. Every function appends triangles to a mesh.
// World coordinates: cell (x, y) is the square of half-size 1 centred on (2x, 2y);
// sizes are half-extents in world units.
namespace sim_render::grid::mesh {

using sim_core::camera::Vec2;
using sim_core::cell::Cell;
using sim_core::cell::Connections;

// Trace half-widths and square half-sizes shared by the builders.
inline constexpr float kTraceHalfWidth = 0.68f;
inline constexpr float kOverlayHalfWidth = 0.42f;
inline constexpr float kLiveCoreHalfWidth = 0.13f;
inline constexpr float kGatePatchHalfSize = 0.24f;
inline constexpr float kViaRingHalfSize = 0.32f;
inline constexpr float kInsetThickness = 0.14f;

// World centre of a cell.
Vec2 cell_center(Cell c);

// Two triangles (0, 1, 2) and (0, 2, 3) of one colour. Corners are given top-left,
// top-right, bottom-right, bottom-left (top is north, +y).
void push_fill_quad(GridMesh& mesh, Vec2 top_left, Vec2 top_right, Vec2 bottom_right, Vec2 bottom_left, Rgba color);

// The axis-aligned rectangle [x0, x1] x [y0, y1] as a fill quad.
void push_rect(GridMesh& mesh, float x0, float y0, float x1, float y1, Rgba color);

// The square of half-size `half` centred on the cell.
void push_center_square(GridMesh& mesh, int32_t x, int32_t y, float half, Rgba color);

// The whole cell square.
void push_cell_quad(GridMesh& mesh, Cell c, Rgba color);

// A trace centred on (cx, cy) with an arm of half-width `half_width` toward each cell edge
// in `mask`. Without arms the centre square is at least 0.68 so a lone dot stays visible.
// Arms are pushed east, west, north, south after the optional centre square.
void push_trace_at(GridMesh& mesh, float cx, float cy, Connections mask, float half_width, Rgba color,
                   bool draw_centre);

// Shadow, trace and (when live) the live core, all with their centre squares.
// `metal_style` selects the tighter, lighter shadow of metal.
void push_live_trace_layer(GridMesh& mesh, Cell c, Connections mask, float half_width, Rgba color, bool live,
                           bool metal_style);

// Thin dark strips along both sides of a straight bridge; nothing for a bent, crossing or
// empty mask.
void push_bridge_trace_side_outlines(GridMesh& mesh, float cx, float cy, Connections mask);

// The gate marker: the primary silicon showing through where the other kind crosses it.
void push_bridge_patch(GridMesh& mesh, Cell c, sim_core::board::SiliconKind kind, bool live);

// A frame 0.14 thick inside the rectangle, as four mitred quads (top, right, bottom, left).
void push_inset_outline(GridMesh& mesh, Vec2 top_left, Vec2 top_right, Vec2 bottom_right, Vec2 bottom_left, Rgba color);

// push_inset_outline around the rectangle of cells spanned by two corner cells (in any
// order), cell edges included.
void push_cell_range_inset_outline(GridMesh& mesh, Cell corner_a, Cell corner_b, Rgba color);

// A full cell quad at every cell moved by (dx, dy) cells.
void push_selection_fill(GridMesh& mesh, std::span<const Cell> cells, int32_t dx, int32_t dy, Rgba color);

}  // namespace sim_render::grid::mesh
