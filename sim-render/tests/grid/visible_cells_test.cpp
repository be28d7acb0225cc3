#include "sim_render/grid/visible_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim_render/grid/mesh_cache_keys.h"

namespace sim_render::grid {
namespace {

using sim_core::camera::Camera;
using sim_core::cell::Cell;

Camera camera_at(float x, float y, float zoom) {
  Camera camera;
  camera.centre = {x, y};
  camera.zoom = zoom;
  return camera;
}

// Centre (0, 0), zoom 20, 800 x 600: culling sees a 992 x 744 view. Its top corners are
// the widest (width scale 0.9): x = +-(496 / 20) / 0.9 = +-27.56; y spans +-18.6.
TEST(VisibleCellsTest, KnownCameraInColumnOrder) {
  const std::vector<Cell> cells = visible_cells(camera_at(0, 0, 20), 800, 600);
  ASSERT_EQ(cells.size(), 29u * 19u);
  EXPECT_EQ(cells.front(), (Cell{-14, -9}));
  EXPECT_EQ(cells[1], (Cell{-14, -8}));
  EXPECT_EQ(cells[19], (Cell{-13, -9}));
  EXPECT_EQ(cells.back(), (Cell{14, 9}));
}

// The right edge of the view sits near x = 27 - 0.57 = 26.99 or 27 - 0.62 = 26.94. Column
// 14 starts at x = 27; its square enlarged by 0.05 reaches back to 26.95, so it is kept in
// the first case only.
TEST(VisibleCellsTest, EnlargedSquaresCatchCellsJustBeyondTheEdge) {
  const std::vector<Cell> near = visible_cells(camera_at(-0.57f, 0, 20), 800, 600);
  const std::vector<Cell> far = visible_cells(camera_at(-0.62f, 0, 20), 800, 600);
  EXPECT_EQ(near.front().x, -14);
  EXPECT_EQ(near.back().x, 14);
  EXPECT_EQ(far.front().x, -14);
  EXPECT_EQ(far.back().x, 13);
}

TEST(VisibleCellsTest, FarFromTheOriginAndWideView) {
  const std::vector<Cell> cells = visible_cells(camera_at(2000.0f, -1000.0f, 6), 1920, 1080);
  ASSERT_FALSE(cells.empty());
  // The view spans about 396 x 223 world units at zoom 6, wider at the top.
  EXPECT_GT(cells.back().x - cells.front().x, 200);
  EXPECT_LT(cells.back().x - cells.front().x, 240);
  EXPECT_EQ(cells.front().x + cells.back().x, 2000);  // symmetric around column 1000
  EXPECT_EQ(cells.front().y + cells.back().y, -1000);
  for (size_t i = 1; i < cells.size(); ++i) {
    const bool ordered = cells[i - 1].x < cells[i].x || (cells[i - 1].x == cells[i].x && cells[i - 1].y < cells[i].y);
    ASSERT_TRUE(ordered) << i;
  }
}

TEST(VisibleCellsTest, DegenerateViewportOrCameraIsTheOriginCell) {
  EXPECT_EQ(visible_cells(camera_at(10, 10, 20), 0, 600), (std::vector<Cell>{{0, 0}}));
  EXPECT_EQ(visible_cells(camera_at(10, 10, 20), 800, -1), (std::vector<Cell>{{0, 0}}));
  EXPECT_EQ(visible_cells(camera_at(std::nanf(""), 0, 20), 800, 600), (std::vector<Cell>{{0, 0}}));

  std::vector<Cell> kept = {{7, 7}};
  visible_cells_into(camera_at(0, 0, 20), 800, 600, kept);
  EXPECT_EQ(kept.size(), 29u * 19u);  // cleared, then refilled
}

TEST(GridMeshKeysTest, Quantisation) {
  Camera camera = camera_at(1.23456f, -0.00006f, 22.6f);
  const GridMeshKeys keys = grid_mesh_keys(camera, 800, 1001, 7);
  EXPECT_EQ(keys.key_pan_x, 12346);
  EXPECT_EQ(keys.key_pan_y, -1);  // -0.6 rounds away from zero
  EXPECT_EQ(keys.key_zoom, 22600);
  EXPECT_EQ(keys.key_width, 992u);
  EXPECT_EQ(keys.key_height, 1241u);  // 1241.24 truncated
  EXPECT_EQ(keys.key_board_revision, 7u);
}

TEST(GridMeshKeysTest, WhatCountsAsAChange) {
  const GridMeshKeys base = grid_mesh_keys(camera_at(1.0f, 2.0f, 20.0f), 800, 600, 3);
  EXPECT_EQ(grid_mesh_keys(camera_at(1.00004f, 2.0f, 20.0f), 800, 600, 3), base);
  EXPECT_EQ(grid_mesh_keys(camera_at(1.0f, 2.0f, 20.0004f), 800, 600, 3), base);
  EXPECT_NE(grid_mesh_keys(camera_at(1.0002f, 2.0f, 20.0f), 800, 600, 3), base);
  EXPECT_NE(grid_mesh_keys(camera_at(1.0f, 2.0f, 20.002f), 800, 600, 3), base);
  EXPECT_NE(grid_mesh_keys(camera_at(1.0f, 2.0f, 20.0f), 801, 600, 3), base);
  EXPECT_NE(grid_mesh_keys(camera_at(1.0f, 2.0f, 20.0f), 800, 600, 4), base);
}

TEST(GridMeshKeysTest, OutOfRangeValuesSaturate) {
  const GridMeshKeys keys = grid_mesh_keys(camera_at(1.0e6f, std::nanf(""), 20), -5, 1.0e10f, 0);
  EXPECT_EQ(keys.key_pan_x, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(keys.key_pan_y, 0);
  EXPECT_EQ(keys.key_width, 0u);
  EXPECT_EQ(keys.key_height, std::numeric_limits<uint32_t>::max());
}

}  // namespace
}  // namespace sim_render::grid
