#include "sim_shell/runtime/port_labels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "sim_core/board/board_diff.h"
#include "sim_core/camera/perspective.h"
#include "sim_render/grid/visible_cells.h"
#include "sim_render/labels/text.h"

namespace sim_shell::runtime {

namespace {

namespace perspective = sim_core::camera::perspective;
using sim_core::Rect;
using sim_core::board::PortKind;
using sim_core::camera::Vec2;
using sim_core::cell::Cell;
using sim_core::cell::Direction;

// The label's size against its cell, and its bounds in logical pixels.
constexpr float kFontPerCell = 0.45f;
constexpr float kMinFontSize = 10.0f;
constexpr float kMaxFontSize = 18.0f;
// The raster's clear margin around the text, in logical pixels (4 texels at 2 texels a pixel).
constexpr float kRasterMargin = 2.0f;
// The rectangle a label takes against its font size: the line's height, and the gap
// between it and its port (half of it at least to anything else).
constexpr float kLineHeightPerSize = 1.0f;
constexpr float kGapPerSize = 0.15f;
// Ports collected at most, so that a screen packed with ports costs a bounded placement.
constexpr std::size_t kMaxCandidates = 4 * kMaxPortLabels;
// Side of the placement's square buckets, in labels' line heights.
constexpr float kBucketLines = 4.0f;

// The sides tried in turn: the wire of an input usually leaves east and that of an
// output arrives from the west.
constexpr std::array<Direction, 4> kInputSides = {Direction::West, Direction::East, Direction::North, Direction::South};
constexpr std::array<Direction, 4> kOutputSides = {Direction::East, Direction::West, Direction::North,
                                                   Direction::South};

const std::array<Direction, 4>& side_order(PortKind kind) {
  return kind == PortKind::Output ? kOutputSides : kInputSides;
}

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

bool same_tiles(const sim_core::board::TileRect& a, const sim_core::board::TileRect& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

bool overlaps(const Rect& a, const Rect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

Rect grown(const Rect& r, float by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

Vec2 screen_of(const sim_core::camera::Camera& camera, const PortLabelView& view, Cell cell, float dx, float dy) {
  return perspective::project_world_to_screen(camera, view.width, view.height, 2.0f * static_cast<float>(cell.x) + dx,
                                              2.0f * static_cast<float>(cell.y) + dy);
}

// The rectangle of a label w x h on `side` of the port's cell, `gap` pixels off its edge.
Rect label_box(const sim_core::camera::Camera& camera, const PortLabelView& view, Cell cell, Direction side, float w,
               float h, float gap) {
  switch (side) {
    case Direction::East: {
      const Vec2 p = screen_of(camera, view, cell, 1.0f, 0.0f);
      return {p.x + gap, p.y - 0.5f * h, p.x + gap + w, p.y + 0.5f * h};
    }
    case Direction::West: {
      const Vec2 p = screen_of(camera, view, cell, -1.0f, 0.0f);
      return {p.x - gap - w, p.y - 0.5f * h, p.x - gap, p.y + 0.5f * h};
    }
    case Direction::North: {
      const Vec2 p = screen_of(camera, view, cell, 0.0f, 1.0f);
      return {p.x - 0.5f * w, p.y - gap - h, p.x + 0.5f * w, p.y - gap};
    }
    case Direction::South: {
      const Vec2 p = screen_of(camera, view, cell, 0.0f, -1.0f);
      return {p.x - 0.5f * w, p.y + gap, p.x + 0.5f * w, p.y + gap + h};
    }
  }
  return {};
}

// The cell's square on screen, spanned by the midpoints of its edges (the tilted view
// draws it as a trapezium leaning with the row).
Rect cell_box(const sim_core::camera::Camera& camera, const PortLabelView& view, Cell cell) {
  const Vec2 west = screen_of(camera, view, cell, -1.0f, 0.0f);
  const Vec2 east = screen_of(camera, view, cell, 1.0f, 0.0f);
  const Vec2 north = screen_of(camera, view, cell, 0.0f, 1.0f);
  const Vec2 south = screen_of(camera, view, cell, 0.0f, -1.0f);
  return {std::min(west.x, east.x), std::min(north.y, south.y), std::max(west.x, east.x), std::max(north.y, south.y)};
}

}  // namespace

void PortLabelLayout::collect(const sim_core::board::Board& board, const sim_core::board::TileRect& tiles) {
  candidates_.clear();
  sim_core::board::for_each_cell_in_tiles(board, tiles, [&](Cell cell, const sim_core::board::BoardCell& value) {
    if (candidates_.size() == kMaxCandidates || !value.port || value.port->label.empty()) return;
    Candidate candidate{.cell = cell, .text = value.port->label, .kind = value.port->kind};
    for (const Direction side : sim_core::cell::kDirections) {
      if (board.get(sim_core::cell::neighbor(cell, side)) == nullptr) {
        candidate.free_sides |= sim_core::cell::bit_of(side);
      }
    }
    candidates_.push_back(std::move(candidate));
  });
  collected_board_ = board;
  collected_tiles_ = tiles;
  measured_size_ = 0.0f;
}

void PortLabelLayout::measure(float font_size) {
  if (font_size != measured_size_) {
    widths_.clear();
    measured_size_ = font_size;
  }
  for (Candidate& candidate : candidates_) {
    auto found = widths_.find(candidate.text);
    if (found == widths_.end()) {
      found = widths_.emplace(candidate.text, sim_render::labels::text::measure_text_width(candidate.text, font_size))
                  .first;
    }
    candidate.text_width = found->second;
  }
}

void PortLabelLayout::place(const sim_core::camera::Camera& camera, const PortLabelView& view, float font_size) {
  labels_.clear();
  placed_.clear();
  taken_.clear();
  const float line = kLineHeightPerSize * font_size;
  const float gap = kGapPerSize * font_size;
  const float bucket = kBucketLines * line;
  const auto columns = static_cast<int64_t>(std::ceil(view.width / bucket)) + 2;
  const auto rows = static_cast<int64_t>(std::ceil(view.height / bucket)) + 2;
  for (auto& list : buckets_) list.clear();
  buckets_.resize(static_cast<size_t>(columns * rows));
  // Buckets cover the screen with one ring around it; whatever lies further out shares the ring.
  const auto bucket_range = [&](const Rect& r, auto&& visit) {
    const auto index = [&](float v, int64_t count) {
      return std::clamp<int64_t>(static_cast<int64_t>(std::floor(v / bucket)) + 1, 0, count - 1);
    };
    for (int64_t y = index(r.y0, rows); y <= index(r.y1, rows); ++y) {
      for (int64_t x = index(r.x0, columns); x <= index(r.x1, columns); ++x) {
        if (!visit(buckets_[static_cast<size_t>(y * columns + x)])) return false;
      }
    }
    return true;
  };
  const auto take = [&](const Rect& r) {
    const auto id = static_cast<uint32_t>(taken_.size());
    taken_.push_back(r);
    bucket_range(r, [&](std::vector<uint32_t>& list) {
      list.push_back(id);
      return true;
    });
  };
  const auto is_free = [&](const Rect& r) {
    return bucket_range(r, [&](const std::vector<uint32_t>& list) {
      return std::none_of(list.begin(), list.end(), [&](uint32_t id) { return overlaps(taken_[id], r); });
    });
  };

  const Rect screen{0.0f, 0.0f, view.width, view.height};
  std::vector<const Candidate*> on_screen;
  on_screen.reserve(candidates_.size());
  for (const Candidate& candidate : candidates_) {
    const Rect cell = cell_box(camera, view, candidate.cell);
    if (!overlaps(grown(cell, 2.0f * line), screen)) continue;
    on_screen.push_back(&candidate);
    // No label covers a port.
    take(cell);
  }
  if (view.keep_clear) take(*view.keep_clear);

  for (const Candidate* candidate : on_screen) {
    if (labels_.size() == kMaxPortLabels) break;
    const float w = candidate->text_width + 2.0f * kRasterMargin;
    // A port walled in on every side still gets its label where nothing else is.
    const sim_core::cell::Connections sides =
        candidate->free_sides != 0 ? candidate->free_sides : sim_core::cell::kAllDirections;
    for (const Direction side : side_order(candidate->kind)) {
      if (!sim_core::cell::contains(sides, side)) continue;
      const Rect box = label_box(camera, view, candidate->cell, side, w, line, gap);
      if (!overlaps(box, screen) || !is_free(grown(box, 0.5f * gap))) continue;
      take(box);
      labels_.push_back(sim_render::frame::OverlayText{candidate->text, box.x0, box.y0, font_size, 1.0f});
      placed_.push_back(PlacedPortLabel{candidate->cell, side, box});
      break;
    }
  }
}

std::span<const sim_render::frame::OverlayText> PortLabelLayout::update(const sim_core::board::Board& board,
                                                                        const sim_core::camera::Camera& camera,
                                                                        const PortLabelView& view) {
  // A cell spans two world units.
  const float cell_pixels = 2.0f * camera.zoom;
  const std::optional<sim_core::board::TileRect> tiles = std::isfinite(cell_pixels) &&
                                                                 cell_pixels >= kMinLabelCellPixels * view.density &&
                                                                 view.width > 0.0f && view.height > 0.0f
                                                             ? visible_tiles(camera, view.width, view.height)
                                                             : std::nullopt;
  if (!tiles) {
    labels_.clear();
    placed_.clear();
    placed_valid_ = false;
    return labels_;
  }
  const bool board_changed = !collected_board_ || collected_board_->revision() != board.revision() ||
                             !(collected_board_->cells() == board.cells());
  if (board_changed || !same_tiles(collected_tiles_, *tiles)) {
    collect(board, *tiles);
    placed_valid_ = false;
  }
  // Whole logical pixels, so that a zoom sweeping past rasterises each label a few times
  // rather than every frame.
  const float font_size =
      view.density * std::round(std::clamp(cell_pixels * kFontPerCell / view.density, kMinFontSize, kMaxFontSize));
  if (font_size != measured_size_) {
    measure(font_size);
    placed_valid_ = false;
  }
  if (placed_valid_ && placed_centre_ == camera.centre && placed_zoom_ == camera.zoom && placed_view_ == view) {
    return labels_;
  }
  place(camera, view, font_size);
  placed_valid_ = true;
  placed_centre_ = camera.centre;
  placed_zoom_ = camera.zoom;
  placed_view_ = view;
  return labels_;
}

}  // namespace sim_shell::runtime
