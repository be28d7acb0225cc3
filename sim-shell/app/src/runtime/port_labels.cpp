#include "sim_shell/runtime/port_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "sim_core/board/board_diff.h"
#include "sim_core/camera/perspective.h"
#include "sim_render/grid/visible_cells.h"

namespace sim_shell::runtime {

namespace {

namespace perspective = sim_core::camera::perspective;
using sim_core::camera::Vec2;

// The label's size against its cell, and its bounds in logical pixels.
constexpr float kFontPerCell = 0.45f;
constexpr float kMinFontSize = 10.0f;
constexpr float kMaxFontSize = 18.0f;
// The label starts this far right of the cell's centre, in world units (a cell is 2).
constexpr float kLabelOffset = 1.2f;

// The tiles under the screen, one cell wider on every side for labels that reach in; absent
// when the view has no finite footprint on the board.
std::optional<sim_core::board::TileRect> visible_tiles(const sim_core::camera::Camera& camera, float width,
                                                       float height) {
  const std::optional<sim_render::grid::WorldBounds> bounds =
      sim_render::grid::screen_world_bounds(camera, width, height);
  if (!bounds) return std::nullopt;
  const auto tile = [](float world, int64_t widen) {
    const int64_t cell = std::clamp<int64_t>(sim_render::grid::cell_coordinate(world) + widen,
                                             std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return sim_core::board::tile_coordinate(static_cast<int32_t>(cell));
  };
  return sim_core::board::TileRect{tile(bounds->min_x, -1), tile(bounds->min_y, -1), tile(bounds->max_x, 1),
                                   tile(bounds->max_y, 1)};
}

}  // namespace

void append_port_labels(const sim_core::board::Board& board, const sim_core::camera::Camera& camera, float width,
                        float height, float density, std::vector<sim_render::frame::OverlayText>& out) {
  // A cell spans two world units.
  const float cell_pixels = 2.0f * camera.zoom;
  if (!std::isfinite(cell_pixels) || cell_pixels < kMinLabelCellPixels * density || width <= 0.0f || height <= 0.0f) {
    return;
  }
  const float font_size = std::clamp(cell_pixels * kFontPerCell, kMinFontSize * density, kMaxFontSize * density);
  const std::optional<sim_core::board::TileRect> tiles = visible_tiles(camera, width, height);
  if (!tiles) return;
  size_t added = 0;
  sim_core::board::for_each_cell_in_tiles(
      board, *tiles, [&](sim_core::cell::Cell cell, const sim_core::board::BoardCell& value) {
        if (added == kMaxPortLabels || !value.port || value.port->label.empty()) return;
        const Vec2 at = perspective::project_world_to_screen(
            camera, width, height, 2.0f * static_cast<float>(cell.x) + kLabelOffset, 2.0f * static_cast<float>(cell.y));
        if (at.x < -font_size || at.x > width || at.y < -font_size || at.y > height + font_size) return;
        out.push_back(
            sim_render::frame::OverlayText{value.port->label, at.x, at.y - 0.5f * font_size, font_size, 1.0f});
        ++added;
      });
}

}  // namespace sim_shell::runtime
