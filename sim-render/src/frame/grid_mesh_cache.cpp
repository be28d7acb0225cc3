/*
 * Keeps the grid's two meshes between frames and rebuilds each when its own key changes. The
 * background follows the camera, viewport size and board revision, while the content also follows
 * the electrical live revision.
 */
#include "sim_render/frame/grid_mesh_cache.h"

#include "sim_render/grid/mesh.h"
#include "sim_render/grid/visible_cells.h"

namespace sim_render::frame {

GridMeshRefresh refresh_grid_mesh_cache(GridMeshCache& cache, const sim_core::sim::SimState& sim,
                                        const sim_core::camera::Camera& camera, float width, float height) {
  GridMeshRefresh refresh;
  const grid::GridMeshKeys keys = grid::grid_mesh_keys(camera, width, height, sim.board.revision());
  if (!cache.valid || cache.keys != keys) {
    grid::visible_cells_into(camera, width, height, cache.visible_cells);
    cache.background.clear();
    grid::mesh::build_background_fill(cache.visible_cells, cache.background);
    cache.keys = keys;
    cache.valid = true;
    // Content is built from visible_cells, which has just changed, so it must be rebuilt even if
    // the live revision is the same.
    cache.content_valid = false;
    refresh.background_rebuilt = true;
  }
  const uint64_t live_revision = sim.electrical.live_revision;
  // A new live revision alone redoes the content and reuses the cell list and background.
  if (!cache.content_valid || cache.key_live_revision != live_revision) {
    cache.content.clear();
    grid::mesh::build_cell_content_fill(cache.visible_cells, sim, cache.content);
    cache.key_live_revision = live_revision;
    cache.content_valid = true;
    refresh.content_rebuilt = true;
  }
  return refresh;
}

}  // namespace sim_render::frame
