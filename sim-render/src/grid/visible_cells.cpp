/*
 * Works out which grid cells a camera shows. The four screen corners are unprojected into a world
 * bounding box, whose edges become cell coordinates. visible_cells_into then tests cells per axis
 * and lists every pairing of the two ranges, while visible_cell_range returns just the corner
 * cells. Without a finite box, the list falls back to cell (0, 0) and the range is absent.
 */
#include "sim_render/grid/visible_cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "sim_core/camera/perspective.h"

namespace sim_render::grid {

namespace {

using sim_core::camera::Camera;
using sim_core::camera::Vec2;
using sim_core::cell::Cell;

// Cells count as visible when this slightly enlarged square touches the view.
constexpr float kCullHalfSize = 1.05f;

// Widening by one cell can step just past the 32-bit range; clamping keeps the later narrowing to
// int32_t exact.
int64_t clamp_to_cell_range(int64_t v) {
  return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// The sub-range of [first, last] whose enlarged squares overlap [low, high] on one axis.
struct AxisRange {
  // The defaults have first > last, which stands for an empty range.
  int64_t first = 0;
  int64_t last = -1;
};

// Touching counts as overlap, since both comparisons are strict. The 64-bit counter can step past
// a `last` of INT32_MAX without overflow.
AxisRange overlapping(int64_t first, int64_t last, float low, float high) {
  AxisRange range;
  for (int64_t v = first; v <= last; ++v) {
    const float centre = 2.0f * static_cast<float>(v);
    if (centre - kCullHalfSize > high || centre + kCullHalfSize < low) continue;
    if (range.first > range.last) range.first = v;
    range.last = v;
  }
  return range;
}

}  // namespace

std::optional<WorldBounds> screen_world_bounds(const Camera& camera, float width, float height) {
  namespace perspective = sim_core::camera::perspective;
  const std::array<Vec2, 4> corners = {
      perspective::unproject_screen_to_world(camera, width, height, 0.0f, 0.0f),
      perspective::unproject_screen_to_world(camera, width, height, width, 0.0f),
      perspective::unproject_screen_to_world(camera, width, height, width, height),
      perspective::unproject_screen_to_world(camera, width, height, 0.0f, height),
  };
  // One non-finite corner rejects the box, because converting NaN to a cell integer later would be
  // undefined.
  for (const Vec2& p : corners) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  WorldBounds bounds{corners[0].x, corners[0].x, corners[0].y, corners[0].y};
  for (const Vec2& p : corners) {
    bounds.min_x = std::min(bounds.min_x, p.x);
    bounds.max_x = std::max(bounds.max_x, p.x);
    bounds.min_y = std::min(bounds.min_y, p.y);
    bounds.max_y = std::max(bounds.max_y, p.y);
  }
  return bounds;
}

int64_t cell_coordinate(float p) {
  const float c = std::floor((p + 1.0f) / 2.0f);
  // Far beyond the 32-bit cell range the float is still finite; clamp before converting.
  if (c <= static_cast<float>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  // As a float, INT32_MAX rounds up to 2^31, one past the range, so equality must clamp too.
  if (c >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int64_t>(c);
}

void visible_cells_into(const Camera& camera, float width, float height, std::vector<Cell>& out) {
  out.clear();
  const float w = width * kCullViewportScale;
  const float h = height * kCullViewportScale;
  const std::optional<WorldBounds> bounds = w > 0.0f && h > 0.0f ? screen_world_bounds(camera, w, h) : std::nullopt;
  if (!bounds) {
    out.push_back({0, 0});
    return;
  }
  const float min_x = bounds->min_x, max_x = bounds->max_x, min_y = bounds->min_y, max_y = bounds->max_y;
  // The corner cells, widened by one cell on every side.
  const int64_t first_x = clamp_to_cell_range(cell_coordinate(min_x) - 1);
  const int64_t last_x = clamp_to_cell_range(cell_coordinate(max_x) + 1);
  const int64_t first_y = clamp_to_cell_range(cell_coordinate(min_y) - 1);
  const int64_t last_y = clamp_to_cell_range(cell_coordinate(max_y) + 1);

  // Overlap of a square with a box splits into one test per axis.
  const AxisRange xs = overlapping(first_x, last_x, min_x, max_x);
  const AxisRange ys = overlapping(first_y, last_y, min_y, max_y);
  if (xs.first > xs.last || ys.first > ys.last) return;
  out.reserve(static_cast<size_t>((xs.last - xs.first + 1) * (ys.last - ys.first + 1)));
  for (int64_t x = xs.first; x <= xs.last; ++x) {
    for (int64_t y = ys.first; y <= ys.last; ++y) {
      out.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
  }
}

// Uses the unscaled view, without the extra cell or enlarged squares of visible_cells_into. Both
// corners are inclusive, and a NaN size gives nothing.
std::optional<CellRange> visible_cell_range(const Camera& camera, float width, float height) {
  if (!(width > 0.0f) || !(height > 0.0f)) return std::nullopt;
  const std::optional<WorldBounds> box = screen_world_bounds(camera, width, height);
  if (!box) return std::nullopt;
  auto cell_at = [](float x, float y) {
    return Cell{static_cast<int32_t>(cell_coordinate(x)), static_cast<int32_t>(cell_coordinate(y))};
  };
  return CellRange{cell_at(box->min_x, box->min_y), cell_at(box->max_x, box->max_y)};
}

std::vector<Cell> visible_cells(const Camera& camera, float width, float height) {
  std::vector<Cell> cells;
  visible_cells_into(camera, width, height, cells);
  return cells;
}

}  // namespace sim_render::grid
