/*
 * Appends a selection's quads to a mesh. When cells float or have an offset, their contents are
 * built at the original place and then shifted to the target; the tint and the optional marquee
 * outline are appended after them.
 */
#include "sim_render/grid/selection.h"

#include "sim_render/grid/colors.h"
#include "sim_render/grid/mesh.h"
#include "sim_render/grid/primitives.h"

namespace sim_render::grid::selection {

namespace {

constexpr float kFillAlpha = 0.15f;

}  // namespace

void build_selection_fill(const SelectionView& selection, const sim_core::sim::SimState& sim, GridMesh& out) {
  const float s = selection.valid ? 1.0f : colors::kRefusedGreenBlue;
  const Rgba fill{1.0f, s, s, kFillAlpha};
  const Rgba outline{1.0f, s, s, 1.0f};
  if (selection.floating != nullptr || selection.dx != 0 || selection.dy != 0) {
    // Lift the cells off the board: blank their place, then draw them at the target.
    // Floating cells come from elsewhere and leave nothing to blank.
    if (selection.floating == nullptr) {
      for (const Cell c : selection.cells) mesh::push_cell_quad(out, c, background_color(c));
    }
    // Marks where the lifted contents begin, so that the blanking quads and earlier vertices are
    // not shifted with them.
    const size_t moved_from = out.size();
    mesh::build_cell_content_fill(selection.cells, selection.floating != nullptr ? *selection.floating : sim, out);
    // Neighbouring cells lie 2 units apart, so dx = 3 moves a vertex by 6.0.
    const float shift_x = 2.0f * static_cast<float>(selection.dx);
    const float shift_y = 2.0f * static_cast<float>(selection.dy);
    for (size_t i = moved_from; i < out.size(); ++i) {
      out[i].pos[0] += shift_x;
      out[i].pos[1] += shift_y;
    }
  }
  mesh::push_selection_fill(out, selection.cells, selection.dx, selection.dy, fill);
  if (selection.marquee) {
    mesh::push_cell_range_inset_outline(out, {selection.marquee_x0, selection.marquee_y0},
                                        {selection.marquee_x1, selection.marquee_y1}, outline);
  }
}

}  // namespace sim_render::grid::selection
