#pragma once

#include "sim_core/sim/sim_state.h"
#include "sim_render/grid/grid_vertex.h"
#include "sim_render/grid/views.h"

namespace sim_render::grid::selection {

// The selection tint and the marquee frame, red-tinted when the placement is refused.
// While a move is dragged, the cells are lifted off their place: their squares are
// covered with background and their contents are drawn at the offset. Appends to `out`.
void build_selection_fill(const SelectionView& selection, const sim_core::sim::SimState& sim, GridMesh& out);

}  // namespace sim_render::grid::selection
