#pragma once

#include <optional>
#include <span>

#include "sim_core/cell.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/grid/grid_vertex.h"
#include "sim_render/grid/primitives.h"
#include "sim_render/grid/views.h"

// Board meshes. Every builder appends to a caller-owned mesh, so a mesh kept between
// frames and cleared before a rebuild is refilled without allocating.
namespace sim_render::grid::mesh {

// Room reserved per cell before building contents; most cells need fewer vertices.
inline constexpr size_t kContentVerticesPerCell = 24;

// One checkerboard cell quad per cell.
void build_background_fill(std::span<const Cell> cells, GridMesh& out);

// The layers of every occupied cell of the list with their live levels: primary silicon,
// overlay silicon, metal, bridge, via, gate patch, port.
void build_cell_content_fill(std::span<const Cell> cells, const sim_core::sim::SimState& sim, GridMesh& out);

// The stroke being dragged, coloured by whether the board would accept it. Nothing for
// PreviewKind::None or a stroke without entries.
void build_grid_preview_fill(const PreviewView& preview, const sim_core::sim::SimState& sim, GridMesh& out);

// Pulsing outline of the cell under the pointer; red when the placement is refused.
void build_hover_fill(const std::optional<HoverView>& hover, GridMesh& out);

// Outlines of the cells a lesson points at.
void build_tutorial_highlight_fill(const TutorialHighlightsView& highlights, GridMesh& out);

}  // namespace sim_render::grid::mesh
