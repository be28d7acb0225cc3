#include "sim_shell/runtime/port_labels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sim_core/board/board_diff.h"
#include "sim_core/camera/perspective.h"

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

// The cell range under the screen: the tilted view makes the screen a trapezoid on the
// board, so its four corners bound it.
sim_core::board::TileRect visible_tiles(const sim_core::camera::Camera& camera, float width, float height) {
  const std::array<Vec2, 4> corners = {
      perspective::unproject_screen_to_world(camera, width, height, 0.0f, 0.0f),
      perspective::unproject_screen_to_world(camera, width, height, width, 0.0f),
      perspective::unproject_screen_to_world(camera, width, height, 0.0f, height),
      perspective::unproject_screen_to_world(camera, width, height, width, height),
  };
  float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Vec2& corner : corners) {
    x0 = std::min(x0, corner.x);
    x1 = std::max(x1, corner.x);
    y0 = std::min(y0, corner.y);
    y1 = std::max(y1, corner.y);
  }
  // World x = 2 * cell x; one more cell each side for labels that reach in.
  const auto cell_at = [](float world) { return static_cast<int32_t>(std::floor(world * 0.5f + 0.5f)); };
  return {sim_core::board::tile_coordinate(cell_at(x0) - 1), sim_core::board::tile_coordinate(cell_at(y0) - 1),
          sim_core::board::tile_coordinate(cell_at(x1) + 1), sim_core::board::tile_coordinate(cell_at(y1) + 1)};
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
  size_t added = 0;
  sim_core::board::for_each_cell_in_tiles(
      board, visible_tiles(camera, width, height),
      [&](sim_core::cell::Cell cell, const sim_core::board::BoardCell& value) {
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
