/*
 * Prepares one frame's processor-side meshes from its input. The board fills are emptied and then
 * refilled where the input calls for them, the grid goes through its keyed cache, and the toolbox
 * mesh is prepared on both paths. An overlay-only frame returns before the grid step and leaves
 * that cache as it was.
 */
#include "sim_render/frame/frame_meshes.h"

#include "sim_render/grid/mesh.h"
#include "sim_render/grid/selection.h"
#include "sim_render/toolbox/mesh.h"

namespace sim_render::frame {

namespace {

void clear_board_fills(FrameMeshes& meshes) {
  meshes.preview.clear();
  meshes.selection.clear();
  meshes.tutorial_highlights.clear();
  meshes.hover.clear();
}

}  // namespace

PreparedFrame prepare_frame_meshes(FrameMeshes& meshes, const FrameInput& input, float width, float height) {
  PreparedFrame prepared;
  // Must precede the early return and the conditions below: a builder that is skipped then leaves
  // an empty fill instead of last frame's.
  clear_board_fills(meshes);

  if (input.overlay_only) {
    prepared.draw_board = false;
    // A toolbox too faint to draw still lays out its overlay panels.
    toolbox::ToolboxView idle;
    idle.opacity = 0.0f;
    idle.density = input.toolbox.density;
    toolbox::mesh::prepare_toolbox_draw(meshes.toolbox, width, height, idle, input.overlay.quads);
    return prepared;
  }

  const sim_core::sim::SimState& sim = input.scene.sim;
  prepared.grid = refresh_grid_mesh_cache(meshes.grid, sim, input.scene.camera, width, height);
  toolbox::mesh::prepare_toolbox_draw(meshes.toolbox, width, height, input.toolbox, input.overlay.quads);

  if (input.preview.kind != grid::PreviewKind::None && !input.preview.entries.empty()) {
    grid::mesh::build_grid_preview_fill(input.preview, sim, meshes.preview);
  }
  // A marquee counts on its own, even while no cell is selected yet.
  if (!input.selection.cells.empty() || input.selection.marquee) {
    grid::selection::build_selection_fill(input.selection, sim, meshes.selection);
  }
  grid::mesh::build_tutorial_highlight_fill(input.tutorial_highlights, meshes.tutorial_highlights);
  grid::mesh::build_hover_fill(input.hover, meshes.hover);
  return prepared;
}

}  // namespace sim_render::frame
