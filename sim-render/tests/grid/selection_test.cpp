/*
 * Checks the overlay meshes for a selection at rest or being moved, the marquee, the hover outline
 * and the tutorial highlight. The fixture turns a SelectionView over a two-cell board into a fresh
 * mesh; the other tests call their builders directly. Outlines are compared with
 * push_inset_outline or spot-checked by vertex, so the tests here cover placement, order and
 * colour rather than the outline's shape.
 */
#include "sim_render/grid/selection.h"

#include <gtest/gtest.h>

#include <vector>

#include "mesh_test_util.h"
#include "sim_render/grid/mesh.h"

namespace sim_render::grid::selection {
namespace {

using testing::expect_rects;
using testing::Rect;
using testing::rects_of;
using testing::sim_with_board;
using testing::square;

class SelectionTest : public ::testing::Test {
 protected:
  // The two metal cells connect to each other and the second carries a port, so a moved selection
  // has contents to draw.
  sim_core::sim::SimState sim = sim_with_board(R"({"version": 1, "cells": [
        {"x": 0, "y": 0, "metal": {"connections": ["east"]}},
        {"x": 1, "y": 0, "metal": {"connections": ["west"]}, "port": {"kind": "output", "label": "q"}}
    ]})",
                                               false);
  std::vector<Cell> cells = {{0, 0}, {1, 0}};

  GridMesh build(const SelectionView& view) {
    GridMesh mesh;
    build_selection_fill(view, sim, mesh);
    return mesh;
  }
};

// A default view is valid, unmoved and without a marquee, so the tint squares are all that is
// built. Clearing valid changes the colour but not the alpha.
TEST_F(SelectionTest, Resting) {
  SelectionView view;
  view.cells = cells;
  const Rgba fill{1, 1, 1, 0.15f};
  expect_rects(build(view), {square(0, 0, 1, fill), square(2, 0, 1, fill)});

  view.valid = false;
  const Rgba refused{1, 0.333333f, 0.333333f, 0.15f};
  expect_rects(build(view), {square(0, 0, 1, refused), square(2, 0, 1, refused)});
}

TEST_F(SelectionTest, MovingCoversThePlaceAndDrawsContentsAtTheTarget) {
  SelectionView view;
  view.cells = cells;
  view.dx = 2;
  view.dy = -1;
  view.valid = false;
  const GridMesh mesh = build(view);

  GridMesh contents;
  mesh::build_cell_content_fill(cells, sim, contents);
  // Empty contents would let the loop below pass without checking a vertex. The mesh holds 2 x 6
  // background vertices, then the contents, then 2 x 6 for the tint.
  ASSERT_FALSE(contents.empty());
  ASSERT_EQ(mesh.size(), 12u + contents.size() + 12u);

  // Background squares over the cells where they are now.
  expect_rects(GridMesh(mesh.begin(), mesh.begin() + 12),
               {square(0, 0, 1, background_color({0, 0})), square(2, 0, 1, background_color({1, 0}))});
  // Contents moved by whole cells: (2 dx, 2 dy) world units.
  for (size_t i = 0; i < contents.size(); ++i) {
    const GridVertex& v = mesh[12 + i];
    EXPECT_EQ(v.pos[0], contents[i].pos[0] + 4.0f) << i;
    EXPECT_EQ(v.pos[1], contents[i].pos[1] - 2.0f) << i;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(v.color[c], contents[i].color[c]) << i;
  }
  // The tint at the target, red while the move is refused.
  const Rgba refused{1, 0.333333f, 0.333333f, 0.15f};
  expect_rects(GridMesh(mesh.end() - 12, mesh.end()), {square(4, -2, 1, refused), square(6, -2, 1, refused)});
}

TEST_F(SelectionTest, MarqueeOutlineSpansTheCornerCells) {
  SelectionView view;
  view.marquee = true;
  // The corners are set high to low and no cells are selected, so the mesh must hold just the
  // outline, spanning 1 to 7 on both axes.
  view.marquee_x0 = 3;
  view.marquee_y0 = 3;
  view.marquee_x1 = 1;
  view.marquee_y1 = 1;
  const GridMesh mesh = build(view);
  GridMesh expected;
  mesh::push_inset_outline(expected, {1, 7}, {7, 7}, {7, 1}, {1, 1}, {1, 1, 1, 1});
  ASSERT_EQ(mesh.size(), expected.size());
  for (size_t i = 0; i < mesh.size(); ++i) {
    EXPECT_EQ(mesh[i].pos[0], expected[i].pos[0]) << i;
    EXPECT_EQ(mesh[i].pos[1], expected[i].pos[1]) << i;
    EXPECT_EQ(mesh[i].color[3], 1.0f) << i;
  }

  view.valid = false;
  EXPECT_EQ(build(view)[0].color[1], 0.333333f);
}

TEST(HoverTest, IntensityValidityAndAbsence) {
  struct Case {
    const char* name;
    std::optional<HoverView> hover;
    std::optional<Rgba> color;  // absent: nothing drawn
  };
  // A valid hover puts the intensity, clamped to 1, in the colour channels and keeps alpha at 1. A
  // refused one keeps its red and carries the intensity in alpha instead.
  const Case cases[] = {
      {"no hover", std::nullopt, std::nullopt},
      {"too faint", HoverView{{1, 1}, 0.001f, true}, std::nullopt},
      {"valid pulse", HoverView{{1, 1}, 0.72f, true}, Rgba{0.72f, 0.72f, 0.72f, 1}},
      {"clamped", HoverView{{1, 1}, 1.5f, true}, Rgba{1, 1, 1, 1}},
      {"refused", HoverView{{1, 1}, 0.5f, false}, Rgba{1, 0.333333f, 0.333333f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridMesh mesh;
    mesh::build_hover_fill(c.hover, mesh);
    if (!c.color) {
      EXPECT_TRUE(mesh.empty());
      continue;
    }
    GridMesh expected;
    mesh::push_inset_outline(expected, {1, 3}, {3, 3}, {3, 1}, {1, 1}, *c.color);
    ASSERT_EQ(mesh.size(), expected.size());
    for (size_t i = 0; i < mesh.size(); ++i) {
      for (int k = 0; k < 2; ++k) EXPECT_EQ(mesh[i].pos[k], expected[i].pos[k]) << i;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh[i].color[k], expected[i].color[k]) << i;
    }
  }
}

TEST(TutorialHighlightTest, OneOutlinePerCell) {
  const std::vector<Cell> cells = {{0, 0}, {-2, 5}};
  GridMesh mesh;
  mesh::build_tutorial_highlight_fill({cells, 0.8f}, mesh);
  // Each outline has 24 vertices, so index 24 is the top-left corner of the second cell: (-2, 5)
  // gives -4 - 1 = -5 and 10 + 1 = 11.
  ASSERT_EQ(mesh.size(), 48u);
  EXPECT_EQ(mesh[0].pos[0], -1.0f);
  EXPECT_EQ(mesh[0].pos[1], 1.0f);
  EXPECT_EQ(mesh[24].pos[0], -5.0f);
  EXPECT_EQ(mesh[24].pos[1], 11.0f);
  for (const GridVertex& v : mesh) {
    EXPECT_EQ(v.color[0], 0.8f);
    EXPECT_EQ(v.color[3], 1.0f);
  }

  GridMesh faint;
  mesh::build_tutorial_highlight_fill({cells, 0.0005f}, faint);
  // Full intensity, but no cells. Both calls share one mesh because each must add nothing.
  mesh::build_tutorial_highlight_fill({{}, 1.0f}, faint);
  EXPECT_TRUE(faint.empty());
}

}  // namespace
}  // namespace sim_render::grid::selection
