#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim_core/camera/camera.h"
#include "sim_core/cell.h"

namespace sim_render::grid {

// Viewport enlargement for culling: the tilted projection pulls in cells beyond the
// window's flat footprint.
inline constexpr float kCullViewportScale = 1.24f;

// The board area under a width x height screen: the bounds of the world points of its four
// corners (the tilted view makes the screen a trapezoid on the board). Absent when a corner
// has no finite world point.
struct WorldBounds {
  float min_x = 0.0f;
  float max_x = 0.0f;
  float min_y = 0.0f;
  float max_y = 0.0f;
};
std::optional<WorldBounds> screen_world_bounds(const sim_core::camera::Camera& camera, float width, float height);

// The cell column (or row) holding world coordinate p, clamped to the 32-bit cell range.
int64_t cell_coordinate(float p);

// The cells to draw for a width x height viewport (physical pixels), in column order:
// x outer, y inner, both ascending. A degenerate viewport or camera yields cell (0, 0).
std::vector<sim_core::cell::Cell> visible_cells(const sim_core::camera::Camera& camera, float width, float height);

// The cells at least partly inside a width x height viewport, as the smallest and the
// largest corner of their bounding rectangle; absent for a degenerate viewport or camera.
struct CellRange {
  sim_core::cell::Cell min;
  sim_core::cell::Cell max;
};
std::optional<CellRange> visible_cell_range(const sim_core::camera::Camera& camera, float width, float height);

// As above, refilling `out` (cleared first) so that a kept list is reused.
void visible_cells_into(const sim_core::camera::Camera& camera, float width, float height,
                        std::vector<sim_core::cell::Cell>& out);

}  // namespace sim_render::grid
