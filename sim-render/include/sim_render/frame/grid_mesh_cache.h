#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim_core/camera/camera.h"
#include "sim_core/cell.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/grid/grid_vertex.h"
#include "sim_render/grid/mesh_cache_keys.h"

namespace sim_render::frame {

// The board meshes kept between frames. The background and the visible-cell list depend
// on the camera, the viewport and the board; the content additionally on the live
// levels. Lists are cleared, never shrunk, so a rebuild of a similar view reuses their
// memory.
struct GridMeshCache {
  // Whether `keys` describe `visible_cells` and `background`.
  bool valid = false;
  grid::GridMeshKeys keys;
  std::vector<sim_core::cell::Cell> visible_cells;
  grid::GridMesh background;
  // Whether `content` was built for the current `visible_cells` and `key_live_revision`.
  bool content_valid = false;
  uint64_t key_live_revision = 0;
  grid::GridMesh content;
  // The board's extent for the overview, taken once per board revision (a pass over the
  // tiles) rather than with every live-level change.
  bool extent_valid = false;
  uint64_t extent_revision = 0;
  std::optional<sim_core::board::CellExtent> board_extent;
};

// Which cached meshes a refresh rebuilt, and so must be uploaded again.
struct GridMeshRefresh {
  bool background_rebuilt = false;
  bool content_rebuilt = false;
  friend constexpr bool operator==(const GridMeshRefresh&, const GridMeshRefresh&) = default;
};

// Brings the cache up to date for a width x height viewport: the visible cells and the
// background when a key changed (which also invalidates the content), the content when
// it is invalid or the live-state revision moved.
GridMeshRefresh refresh_grid_mesh_cache(GridMeshCache& cache, const sim_core::sim::SimState& sim,
                                        const sim_core::camera::Camera& camera, float width, float height);

}  // namespace sim_render::frame
