/*
 * Brings two cached meshes up to date: a background that depends on the view keys, and a content
 * mesh that also depends on the simulation's live revision. A new background invalidates the
 * content, so the background step has to run first. Zoomed far out, both are built from the
 * board's occupied extent; otherwise both use the list of visible cells.
 */
#include "sim_render/frame/grid_mesh_cache.h"

#include "sim_render/grid/mesh.h"
#include "sim_render/grid/overview.h"
#include "sim_render/grid/visible_cells.h"

namespace sim_render::frame {

GridMeshRefresh refresh_grid_mesh_cache(GridMeshCache& cache, const sim_core::sim::SimState& sim,
                                        const sim_core::camera::Camera& camera, float width, float height) {
  GridMeshRefresh refresh;
  const grid::GridMeshKeys keys = grid::grid_mesh_keys(camera, width, height, sim.board.revision());
  // Far out the board is a picture whose cost is bounded by the window, not the board.
  const bool overview = grid::overview::detail_level(camera.zoom) == grid::overview::DetailLevel::Overview;
  if (!cache.valid || cache.keys != keys) {
    cache.background.clear();
    if (overview) {
      cache.visible_cells.clear();
      // A view change at the same board revision reuses the extent, so many rebuilds while panning
      // need just one scan of the occupied cells.
      if (!cache.extent_valid || cache.extent_revision != keys.key_board_revision) {
        cache.board_extent = sim.board.cells().occupied_extent();
        cache.extent_revision = keys.key_board_revision;
        cache.extent_valid = true;
      }
      grid::overview::build_overview_background(cache.board_extent, grid::overview::unit_cells(camera.zoom),
                                                cache.background);
    } else {
      grid::visible_cells_into(camera, width, height, cache.visible_cells);
      grid::mesh::build_background_fill(cache.visible_cells, cache.background);
    }
    cache.keys = keys;
    cache.valid = true;
    // The content was built for the old cells or extent, so it has to follow even when the live
    // revision stands still.
    cache.content_valid = false;
    refresh.background_rebuilt = true;
  }
  const uint64_t live_revision = sim.electrical.live_revision;
  if (!cache.content_valid || cache.key_live_revision != live_revision) {
    cache.content.clear();
    if (overview) {
      grid::overview::build_overview_fill(sim, cache.board_extent, camera, width, height, cache.content);
    } else {
      grid::mesh::build_cell_content_fill(cache.visible_cells, sim, cache.content);
    }
    cache.key_live_revision = live_revision;
    cache.content_valid = true;
    refresh.content_rebuilt = true;
  }
  return refresh;
}

}  // namespace sim_render::frame
