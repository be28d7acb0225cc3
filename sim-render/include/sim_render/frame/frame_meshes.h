#pragma once

#include <cstdint>
#include <vector>

#include "sim_render/frame/frame_input.h"
#include "sim_render/frame/grid_mesh_cache.h"
#include "sim_render/grid/grid_vertex.h"
#include "sim_render/toolbox/toolbox_vertex.h"

namespace sim_render::frame {

// The CPU side of every mesh a frame draws, kept in the frame caches beside the render
// context's pipelines so that steady frames reuse the lists' memory instead of allocating.
struct FrameMeshes {
  GridMeshCache grid;
  grid::GridMesh preview;
  grid::GridMesh selection;
  grid::GridMesh tutorial_highlights;
  grid::GridMesh hover;
  std::vector<toolbox::ToolboxVertex> toolbox;
};

// The outcome of a frame's CPU work, before anything reaches the GPU.
struct PreparedFrame {
  // False for an overlay-only frame: the board meshes are neither drawn nor touched.
  bool draw_board = true;
  GridMeshRefresh grid;
};

// Builds every mesh of a frame for a width x height target: refreshes the grid mesh
// cache, rebuilds the stroke preview, selection, tutorial highlight and hover fills and
// the toolbox shapes with the overlay panels. An overlay-only frame leaves the grid cache
// alone, empties the board fills and builds the overlay panels without the toolbox.
PreparedFrame prepare_frame_meshes(FrameMeshes& meshes, const FrameInput& input, float width, float height);

}  // namespace sim_render::frame
