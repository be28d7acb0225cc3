/*
 * Checks how a zoomed-out board becomes a mesh of coloured squares, each covering a block of
 * unit_cells by unit_cells cells. The zoom alone picks the detail level and the block size; a
 * layer, a live share and a filled share then give a square its colour, and neighbours of one
 * colour in a row become a single quad. Boards are loaded through simulation commands, and most
 * meshes are read back as rectangles in world units. A cell is 2 units wide and centred on twice
 * its index, so cell 0 spans -1 to 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh_test_util.h"
#include "sim_core/board/generate.h"
#include "sim_core/camera/camera.h"
#include "sim_render/grid/overview.h"
#include "sim_render/grid/visible_cells.h"

namespace sim_render::grid::overview {
namespace {

using sim_core::camera::Camera;
using testing::expect_rects;
using testing::Rect;
using testing::rects_of;
using testing::sim_with_board;

// Sets the current, target and pinch zoom to one value, so the camera is at rest with no zoom
// change pending.
Camera camera_at(sim_core::camera::Vec2 centre, float zoom) {
  Camera camera;
  camera.centre = centre;
  camera.zoom = camera.zoom_target = camera.pinch_zoom = zoom;
  return camera;
}

TEST(OverviewTest, DetailLevelAndSquareSizeFollowTheZoom) {
  struct Case {
    float zoom;
    DetailLevel level;
    int32_t unit;
  };
  // 6.0 and 5.99 sit on either side of the switch to the overview. The block size is still 1 on
  // both sides, so the two results change at different zooms.
  const Case cases[] = {
      {55.0f, DetailLevel::Cells, 1},      {6.0f, DetailLevel::Cells, 1},
      {5.99f, DetailLevel::Overview, 1},   {1.0f, DetailLevel::Overview, 2},  // a cell 2 pixels, a square 4
      {0.45f, DetailLevel::Overview, 8},   {0.1f, DetailLevel::Overview, 32},
      {0.01f, DetailLevel::Overview, 256}, {0.0001f, DetailLevel::Overview, kMaxUnitCells},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    EXPECT_EQ(detail_level(c.zoom), c.level);
    EXPECT_EQ(unit_cells(c.zoom), c.unit);
    // At the largest block size a square may be smaller than the minimum, because it cannot grow
    // further; the lower bound is therefore skipped there.
    if (c.unit < kMaxUnitCells) EXPECT_GE(static_cast<float>(c.unit) * 2.0f * c.zoom, kMinUnitPixels);
    // Half the size must be too small, which makes the chosen size the smallest that fits. At zoom
    // 0.45, 8 cells span 7.2 pixels but 4 span only 3.6. A size of 1 has no half to test.
    if (c.unit > 1) EXPECT_LT(static_cast<float>(c.unit / 2) * 2.0f * c.zoom, kMinUnitPixels);
  }
}

// The cells build on one another by copying, so each later one still holds the lower-ranked
// layers. The order this pins down is port, then crossing silicon, then single silicon, then
// metal; a via leaves a metal cell as metal.
TEST(OverviewTest, ACellShowsItsMostTellingLayer) {
  using sim_core::board::BoardCell;
  using sim_core::board::SiliconKind;
  using sim_core::board::SiliconTrace;
  using sim_core::board::Trace;
  BoardCell metal;
  metal.metal = Trace{1};
  BoardCell via = metal;
  via.via = true;
  BoardCell n;
  n.silicon_primary = SiliconTrace{SiliconKind::N, 1};
  n.metal = Trace{1};
  BoardCell p;
  p.silicon_primary = SiliconTrace{SiliconKind::P, 1};
  BoardCell crossing = n;
  crossing.silicon_overlay = SiliconTrace{SiliconKind::P, 2};
  BoardCell port = crossing;
  port.port = sim_core::board::Port{};
  EXPECT_EQ(unit_layer(metal), UnitLayer::Metal);
  EXPECT_EQ(unit_layer(via), UnitLayer::Metal);
  EXPECT_EQ(unit_layer(n), UnitLayer::SiliconN);
  EXPECT_EQ(unit_layer(p), UnitLayer::SiliconP);
  EXPECT_EQ(unit_layer(crossing), UnitLayer::Transistor);
  EXPECT_EQ(unit_layer(port), UnitLayer::Port);
}

// The second argument of unit_color is the live share and the third the filled share: the first
// raises brightness, the second opacity.
TEST(OverviewTest, LiveSquaresAreBrighterAndSparseOnesFainter) {
  for (int layer = 0; layer < kUnitLayerCount; ++layer) {
    const auto kind = static_cast<UnitLayer>(layer);
    const Rgba dark = unit_color(kind, 0.0f, 1.0f);
    const Rgba half = unit_color(kind, 0.5f, 1.0f);
    const Rgba lit = unit_color(kind, 1.0f, 1.0f);
    EXPECT_LT(dark.r + dark.g + dark.b, half.r + half.g + half.b) << layer;
    EXPECT_LT(half.r + half.g + half.b, lit.r + lit.g + lit.b) << layer;
    EXPECT_EQ(lit.a, 1.0f);
    EXPECT_LT(unit_color(kind, 1.0f, 1.0f / 64.0f).a, unit_color(kind, 1.0f, 0.5f).a);
    // Shares are drawn in steps, so nearly equal squares share a colour and merge.
    EXPECT_EQ(unit_color(kind, 0.49f, 1.0f), unit_color(kind, 0.51f, 1.0f));
  }
}

// A powered wire and an unpowered one, seen with a square per cell.
TEST(OverviewTest, RowsOfLikeCellsMergeAndLiveWiresLightUp) {
  std::string cells =
      R"({"x": 0, "y": 0, "metal": {"connections": ["east"]}, "port": {"kind": "power_high", "label": "V"}})";
  for (int x = 1; x <= 9; ++x) {
    cells += R"(, {"x": )" + std::to_string(x) + R"(, "y": 0, "metal": {"connections": ["east", "west"]}})";
    cells += R"(, {"x": )" + std::to_string(x) + R"(, "y": 2, "metal": {"connections": ["east", "west"]}})";
  }
  // The second row gets its west end here, without a port, so nothing feeds it.
  cells += R"(, {"x": 0, "y": 2, "metal": {"connections": ["east"]}})";
  const auto sim = sim_with_board(R"({"version": 1, "cells": [)" + cells + "]}", true);
  const Camera camera = camera_at({10.0f, 2.0f}, 2.0f);
  ASSERT_EQ(unit_cells(camera.zoom), 1);

  GridMesh mesh;
  build_overview_fill(sim, sim.board.cells().occupied_extent(), camera, 1280.0f, 720.0f, mesh);
  // The port stays a separate quad because its layer colour differs from the metal's. Cells 1 to 9
  // merge into x from 2 * 1 - 1 = 1 to 2 * 9 + 1 = 19, and the row at y = 2 spans 3 to 5.
  expect_rects(mesh, {
                         Rect{-1.0f, -1.0f, 1.0f, 1.0f, unit_color(UnitLayer::Port, 1.0f, 1.0f)},
                         Rect{1.0f, -1.0f, 19.0f, 1.0f, unit_color(UnitLayer::Metal, 1.0f, 1.0f)},
                         Rect{-1.0f, 3.0f, 19.0f, 5.0f, unit_color(UnitLayer::Metal, 0.0f, 1.0f)},
                     });

  // Further out a square holds 4 x 4 cells: the wires' squares are half or a quarter
  // full, drawn fainter.
  const Camera far = camera_at({10.0f, 2.0f}, 0.5f);
  ASSERT_EQ(unit_cells(far.zoom), 4);
  GridMesh far_mesh;
  build_overview_fill(sim, sim.board.cells().occupied_extent(), far, 1280.0f, 720.0f, far_mesh);
  const std::vector<Rect> squares = rects_of(far_mesh);
  ASSERT_FALSE(squares.empty());
  // Both wires fall into the same row of blocks. The first two blocks hold 8 of 16 cells, and the
  // last, with columns 8 and 9 only, holds 4.
  for (const Rect& square : squares) {
    EXPECT_LT(square.color.a, 1.0f) << ::testing::PrintToString(square);
    EXPECT_EQ(square.y0, -1.0f);  // one row of squares: cells 0..3 up
    EXPECT_EQ(square.y1, 7.0f);
  }
  EXPECT_EQ(squares.front().x0, -1.0f);
  EXPECT_EQ(squares.back().x1, 23.0f);  // three squares of 4 cells cover x 0..11
}

TEST(OverviewTest, NothingToDrawForAnEmptyBoardOrAViewBesideTheBoard) {
  const auto empty = sim_with_board(R"({"version": 1, "cells": []})", false);
  GridMesh mesh;
  build_overview_fill(empty, empty.board.cells().occupied_extent(), camera_at({0.0f, 0.0f}, 1.0f), 1280.0f, 720.0f,
                      mesh);
  build_overview_background(empty.board.cells().occupied_extent(), 2, mesh);
  EXPECT_TRUE(mesh.empty());

  const auto one =
      sim_with_board(R"({"version": 1, "cells": [{"x": 0, "y": 0, "metal": {"connections": []}}]})", false);
  // At zoom 1 the window shows roughly 1280 world units, so a camera 50000 units away has the
  // board far outside its view. The next call has a viewport of zero width.
  build_overview_fill(one, one.board.cells().occupied_extent(), camera_at({50000.0f, 0.0f}, 1.0f), 1280.0f, 720.0f,
                      mesh);
  build_overview_fill(one, one.board.cells().occupied_extent(), camera_at({0.0f, 0.0f}, 1.0f), 0.0f, 720.0f, mesh);
  EXPECT_TRUE(mesh.empty());
  // The board's background: its extent grown by a square of 2 cells on every side.
  build_overview_background(one.board.cells().occupied_extent(), 2, mesh);
  // The cell spans -1 to 1, and 2 cells of margin add 4 units on each side, giving -5 to 5.
  expect_rects(mesh, {Rect{-5.0f, -5.0f, 5.0f, 5.0f, rgb8(38, 55, 69, 1.0f)}});
}

// Whatever the board's size and the zoom, a frame draws at most a quad per square of the
// window (kMinUnitPixels across) and usually far fewer.
TEST(OverviewTest, DrawingIsBoundedByTheWindowNotTheBoard) {
  sim_core::sim::SimState sim;
  std::vector<sim_core::sim::Command> commands;
  commands.emplace_back(sim_core::sim::commands::LoadBoard{sim_core::board::generate_board({.cells = 200'000})});
  sim_core::sim::apply_commands(sim, std::move(commands));
  const auto extent = sim.board.cells().occupied_extent();
  ASSERT_TRUE(extent.has_value());
  const sim_core::camera::FitView fit =
      sim_core::camera::fit_view({extent->min.x, extent->min.y, extent->max.x, extent->max.y}, 1280.0f, 720.0f);

  // Starts just under the switch to single cells and includes the zoom that fits the whole board
  // in the window.
  for (const float zoom : {5.9f, 2.0f, 0.9f, fit.zoom, 0.05f, 0.01f}) {
    SCOPED_TRACE(zoom);
    const Camera camera = camera_at(fit.centre, zoom);
    GridMesh mesh;
    build_overview_fill(sim, sim.board.cells().occupied_extent(), camera, 1280.0f, 720.0f, mesh);
    const float side = static_cast<float>(unit_cells(zoom)) * 2.0f * zoom;
    // A square at zoom 2 is 4 pixels wide, so 1280 pixels hold 320 of them before the culling
    // margin. The extra 3 leave room for squares cut by the view's edges.
    const float columns = 1280.0f * kCullViewportScale / side + 3.0f;
    const float rows = 720.0f * kCullViewportScale / side + 3.0f;
    // The mesh size counts vertices, six to a quad.
    EXPECT_LE(static_cast<float>(mesh.size()), 6.0f * columns * rows);
    EXPECT_FALSE(mesh.empty());
  }
}

}  // namespace
}  // namespace sim_render::grid::overview
