#include "sim_shell/runtime/port_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sim_core/camera/perspective.h"
#include "sim_shell/runtime/default_board.h"

namespace sim_shell::runtime {
namespace {

using sim_core::Rect;
using sim_core::board::Board;
using sim_core::board::Port;
using sim_core::board::PortKind;
using sim_core::board::TraceStep;
using sim_core::cell::Cell;
using sim_core::cell::Direction;
using sim_render::frame::OverlayText;

constexpr float kWidth = 1280.0f;
constexpr float kHeight = 720.0f;
constexpr float kSmallestLabelledZoom = kMinLabelCellPixels / 2.0f;

struct Labelled {
  Cell cell;
  std::string label;
  PortKind kind = PortKind::Input;
};

Board ports(const std::vector<Labelled>& labelled) {
  Board board;
  for (const auto& [cell, label, kind] : labelled) {
    board.paint_metal_trace(TraceStep{cell, 0});
    board.set_port(cell, Port{.kind = kind, .label = label});
  }
  return board;
}

sim_core::camera::Camera camera_at(float zoom, sim_core::camera::Vec2 centre = {0, 0}) {
  sim_core::camera::Camera camera;
  camera.zoom = zoom;
  camera.centre = centre;
  return camera;
}

std::vector<std::string> labels_at(const Board& board, float zoom, sim_core::camera::Vec2 centre = {0, 0}) {
  PortLabelLayout layout;
  std::vector<std::string> shown;
  for (const OverlayText& text : layout.update(board, camera_at(zoom, centre), {kWidth, kHeight, 1.0f, {}})) {
    shown.push_back(text.text);
  }
  return shown;
}

bool overlaps(const Rect& a, const Rect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Each placed label against every other and against every port's cell on screen.
void expect_apart(const Board& board, const sim_core::camera::Camera& camera, const PortLabelLayout& layout) {
  const auto placed = layout.placed();
  for (size_t i = 0; i < placed.size(); ++i) {
    for (size_t j = i + 1; j < placed.size(); ++j) {
      EXPECT_FALSE(overlaps(placed[i].box, placed[j].box))
          << "labels of (" << placed[i].port.x << ", " << placed[i].port.y << ") and (" << placed[j].port.x << ", "
          << placed[j].port.y << ")";
    }
    board.cells().for_each_row_major([&](Cell cell, const sim_core::board::BoardCell& value) {
      if (!value.port) return;
      namespace perspective = sim_core::camera::perspective;
      const auto centre = perspective::project_world_to_screen(camera, kWidth, kHeight, 2.0f * cell.x, 2.0f * cell.y);
      EXPECT_FALSE(placed[i].box.contains(centre.x, centre.y)) << "label over the port at " << cell.x << ", " << cell.y;
    });
  }
}

Direction side_of(const PortLabelLayout& layout, Cell port) {
  for (const PlacedPortLabel& placed : layout.placed()) {
    if (placed.port == port) return placed.side;
  }
  ADD_FAILURE() << "no label for (" << port.x << ", " << port.y << ")";
  return Direction::East;
}

TEST(PortLabels, ALabelSitsBesideItsPortWhileTheZoomLeavesRoom) {
  const Board board = ports({{{0, 0}, "A"}, {{3, 1}, "OUT", PortKind::Output}, {{1, -1}, ""}});
  EXPECT_EQ(labels_at(board, sim_core::camera::kResetZoom), (std::vector<std::string>{"A", "OUT"}));

  const sim_core::camera::Camera camera = camera_at(sim_core::camera::kResetZoom);
  PortLabelLayout layout;
  const auto texts = layout.update(board, camera, {kWidth, kHeight, 1.0f, {}});
  ASSERT_EQ(texts.size(), 2u);
  // An input's label to the west of its port, an output's to the east, both centred on
  // the port's row.
  const auto port = sim_core::camera::perspective::project_world_to_screen(camera, kWidth, kHeight, 0.0f, 0.0f);
  EXPECT_LT(texts[0].x + texts[0].font_size, port.x);
  EXPECT_NEAR(texts[0].y + 0.5f * texts[0].font_size, port.y, 2.0f);
  EXPECT_EQ(side_of(layout, {0, 0}), Direction::West);
  EXPECT_EQ(side_of(layout, {3, 1}), Direction::East);

  // Zoomed out until a cell is smaller than a label's line: no labels at all.
  EXPECT_TRUE(labels_at(board, kSmallestLabelledZoom - 0.5f).empty());
  EXPECT_EQ(labels_at(board, kSmallestLabelledZoom).size(), 2u);
}

TEST(PortLabels, OnlyPortsOnScreenAreLabelledAndAtMostTheCap) {
  const Board far = ports({{{0, 0}, "HERE"}, {{5000, 5000}, "FAR"}});
  EXPECT_EQ(labels_at(far, sim_core::camera::kResetZoom), (std::vector<std::string>{"HERE"}));
  // The camera follows: centred on the far port, only that one shows.
  EXPECT_EQ(labels_at(far, sim_core::camera::kResetZoom, {10000.0f, 10000.0f}), (std::vector<std::string>{"FAR"}));

  // A port in every third column of a large screen: each label has room, the cap holds.
  std::vector<Labelled> many;
  for (int32_t i = 0; i < 5000; ++i) many.push_back({{3 * (i / 100) - 75, i % 100 - 50}, "P"});
  PortLabelLayout layout;
  EXPECT_EQ(layout.update(ports(many), camera_at(kSmallestLabelledZoom), {4000.0f, 2400.0f, 1.0f, {}}).size(),
            kMaxPortLabels);
}

TEST(PortLabels, TheDefaultBoardsLabelsTakeFreeSidesAndNeverOverlap) {
  const Board board = default_board();
  for (const float zoom : {kSmallestLabelledZoom, sim_core::camera::kResetZoom, sim_core::camera::kMaxZoom}) {
    SCOPED_TRACE(zoom);
    const sim_core::camera::Camera camera = camera_at(zoom, {4.0f, 2.0f});
    PortLabelLayout layout;
    const auto texts = layout.update(board, camera, {kWidth, kHeight, 1.0f, {}});
    EXPECT_EQ(texts.size(), 5u);
    expect_apart(board, camera, layout);
    // A and B sit side by side with their wires leaving south: A's label goes west, B's east.
    EXPECT_EQ(side_of(layout, {0, 2}), Direction::West);
    EXPECT_EQ(side_of(layout, {1, 2}), Direction::East);
    EXPECT_EQ(side_of(layout, {-2, 0}), Direction::West);
    EXPECT_EQ(side_of(layout, {7, 0}), Direction::East);
  }
}

TEST(PortLabels, ATightClusterLeavesOutWhatHasNoRoom) {
  // A 4 x 3 block of ports with long names: the edge ports find free sides, the inner
  // ones and those whose only free side is taken are left out.
  std::vector<Labelled> cluster;
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) cluster.push_back({{x, y}, "LONGNAME" + std::to_string(y * 4 + x)});
  }
  const Board board = ports(cluster);
  for (const float zoom : {kSmallestLabelledZoom, sim_core::camera::kResetZoom}) {
    SCOPED_TRACE(zoom);
    const sim_core::camera::Camera camera = camera_at(zoom, {3.0f, 2.0f});
    PortLabelLayout layout;
    const auto texts = layout.update(board, camera, {kWidth, kHeight, 1.0f, {}});
    EXPECT_GE(texts.size(), 4u);
    EXPECT_LT(texts.size(), cluster.size());
    expect_apart(board, camera, layout);
    for (const PlacedPortLabel& placed : layout.placed()) {
      EXPECT_FALSE(placed.port.x == 1 && placed.port.y == 1) << "the walled-in port has no room";
    }
  }
}

TEST(PortLabels, NoLabelUnderTheAreaKeptClear) {
  const Board board = ports({{{0, 0}, "A"}, {{6, 0}, "OUT", PortKind::Output}});
  const sim_core::camera::Camera camera = camera_at(sim_core::camera::kResetZoom);
  PortLabelLayout layout;
  const auto open = layout.update(board, camera, {kWidth, kHeight, 1.0f, {}});
  ASSERT_EQ(open.size(), 2u);
  // A panel over the west of A: its label moves to another free side.
  const Rect panel{0.0f, 0.0f, open[0].x + 5.0f, kHeight};
  layout.update(board, camera, {kWidth, kHeight, 1.0f, panel});
  ASSERT_EQ(layout.placed().size(), 2u);
  EXPECT_NE(side_of(layout, {0, 0}), Direction::West);
  for (const PlacedPortLabel& placed : layout.placed()) EXPECT_FALSE(overlaps(placed.box, panel));
  // A panel over the whole screen: nothing.
  EXPECT_TRUE(layout.update(board, camera, {kWidth, kHeight, 1.0f, Rect{0, 0, kWidth, kHeight}}).empty());
}

TEST(PortLabels, TheLayoutFollowsEditsPansAndZooms) {
  Board board = ports({{{0, 0}, "A"}});
  sim_core::camera::Camera camera = camera_at(sim_core::camera::kResetZoom);
  PortLabelLayout layout;
  const PortLabelView view{kWidth, kHeight, 1.0f, {}};
  const OverlayText first = layout.update(board, camera, view).front();

  // A pan moves the label with its port, at the same size.
  camera.centre.x += 2.0f;
  const OverlayText panned = layout.update(board, camera, view).front();
  EXPECT_LT(panned.x, first.x - 10.0f);
  EXPECT_EQ(panned.font_size, first.font_size);

  // A new port shows at once; a renamed one with its new name.
  board.paint_metal_trace(TraceStep{{4, 0}, 0});
  board.set_port({4, 0}, Port{.kind = PortKind::Output, .label = "Q"});
  EXPECT_EQ(layout.update(board, camera, view).size(), 2u);
  board.set_port({0, 0}, Port{.kind = PortKind::Input, .label = "D"});
  EXPECT_EQ(layout.update(board, camera, view).front().text, "D");

  // Zoomed out to the smallest labelled zoom: a smaller font, in whole pixels.
  camera.zoom = kSmallestLabelledZoom;
  const OverlayText small = layout.update(board, camera, view).front();
  EXPECT_LT(small.font_size, first.font_size);
  EXPECT_EQ(small.font_size, std::round(small.font_size));
}

}  // namespace
}  // namespace sim_shell::runtime
