/*
 * Checks what build_grid_preview_fill draws for a pending stroke over a small stopped board. A
 * stroke is a list of cells with connection masks, and the shape drawn for each entry depends on
 * the tool, the mask and what the board already holds in that cell. Colour tells whether the
 * stroke is accepted and, for erasing, whether it would hit something. The fixture owns the board
 * and turns its arguments into a view, and the tests compare the resulting quads in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh_test_util.h"
#include "sim_render/grid/mesh.h"

namespace sim_render::grid::mesh {
namespace {

using sim_core::cell::kEast;
using sim_core::cell::kNorth;
using sim_core::cell::kSouth;
using sim_core::cell::kWest;
using testing::expect_rects;
using testing::Rect;
using testing::rects_of;
using testing::sim_with_board;
using testing::square;

// Cells along row 0, one per situation:
//   (0, 0) metal east-west crossed by a bridge north-south
//   (1, 0) N silicon east-west, no overlay
//   (2, 0) N primary east-west with a P overlay north-south
//   (3, 0) metal and N silicon joined by a via
//   (4, 0) a metal dot
//   (5, 0) empty
class PreviewTest : public ::testing::Test {
 protected:
  // GoogleTest creates a new fixture object for every test, so a test may replace this state
  // without affecting the others.
  sim_core::sim::SimState sim = sim_with_board(R"({"version": 1, "cells": [
        {"x": 0, "y": 0, "metal": {"connections": ["east", "west"]},
                         "metal_overlay": {"connections": ["north", "south"]}},
        {"x": 1, "y": 0, "silicon_primary": {"kind": "n", "connections": ["east", "west"]}},
        {"x": 2, "y": 0, "silicon_primary": {"kind": "n", "connections": ["east", "west"]},
                         "silicon_overlay": {"kind": "p", "connections": ["north", "south"]}},
        {"x": 3, "y": 0, "metal": {"connections": []}, "via": true,
                         "silicon_primary": {"kind": "n", "connections": []}},
        {"x": 4, "y": 0, "metal": {"connections": []}}
    ]})",
                                               false);

  // Builds into an empty mesh, so the result holds the preview alone. kind_parameter ends up in
  // silicon_kind, which erasing reads as the silicon kind or the port kind depending on the layer.
  GridMesh preview(PreviewKind kind, std::vector<PreviewEntry> entries, bool valid = true,
                   EraseLayer layer = EraseLayer::Everything, uint8_t kind_parameter = 0) {
    PreviewView view;
    view.entries = entries;
    view.kind = kind;
    view.valid = valid;
    view.erase_layer = layer;
    view.silicon_kind = kind_parameter;
    GridMesh mesh;
    build_grid_preview_fill(view, sim, mesh);
    return mesh;
  }
};

// Replaces the colour of any refused metal, silicon or via stroke. It is fully opaque, whereas the
// erase tests use the same red at an alpha of 0.52.
const Rgba kRefused{1.0f, 0.333333f, 0.333333f, 1.0f};
const Rgba kPreviewMetal{189 / 255.0f, 195 / 255.0f, 199 / 255.0f, 0.56f};

// Either condition alone is enough for an empty mesh: no tool despite an entry, or a tool without
// entries.
TEST_F(PreviewTest, NothingToShow) {
  EXPECT_TRUE(preview(PreviewKind::None, {{{5, 0}, kEast}}).empty());
  EXPECT_TRUE(preview(PreviewKind::Metal, {}).empty());
}

// The stroke runs from cell 6 to cell 5, and the quads follow that order rather than ascending x.
// Metal previews have no shadow. An entry with an empty mask still draws its centre square.
TEST_F(PreviewTest, MetalStrokeInStrokeOrderAndColourByValidity) {
  expect_rects(preview(PreviewKind::Metal, {{{6, 0}, kWest}, {{5, 0}, kEast}}),
               {square(12, 0, 0.68f, kPreviewMetal),
                {11, -0.68f, 11.32f, 0.68f, kPreviewMetal},
                square(10, 0, 0.68f, kPreviewMetal),
                {10.68f, -0.68f, 11, 0.68f, kPreviewMetal}});
  expect_rects(preview(PreviewKind::Metal, {{{5, 0}, 0}}, false), {square(10, 0, 0.68f, kRefused)});
}

// A mask with one direction is extended to the opposite side, since a bridge runs straight through
// its cell. An empty mask, or a bend over an existing bridge, takes the mask of that bridge. Only
// a bend over a cell without a bridge is drawn as given.
TEST_F(PreviewTest, BridgeMaskNormalisation) {
  struct Case {
    const char* name;
    Cell cell;
    Connections mask;
    Connections drawn;  // 0: nothing drawn
  };
  const Case cases[] = {
      {"click on a bridge takes its mask", {0, 0}, 0, kNorth | kSouth},
      {"click beside any bridge draws nothing", {4, 0}, 0, 0},
      {"east only runs east-west", {5, 0}, kEast, kEast | kWest},
      {"south only runs north-south", {5, 0}, kSouth, kNorth | kSouth},
      {"a bend over a bridge takes the bridge", {0, 0}, kNorth | kEast, kNorth | kSouth},
      {"a bend elsewhere stays bent", {5, 0}, kNorth | kEast, kNorth | kEast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GridMesh mesh = preview(PreviewKind::Bridge, {{c.cell, c.mask}});
    // The expected mesh comes from the same push helpers the library offers, so this test checks
    // the choice of mask and not the geometry. When drawn is 0 it stays empty, and any quad in the
    // preview fails the case.
    GridMesh expected;
    if (c.drawn != 0) {
      // push_trace_at takes the centre in mesh units, so the cell index is doubled. The row is 0
      // in every case.
      const float cx = 2.0f * static_cast<float>(c.cell.x);
      push_trace_at(expected, cx, 0, c.drawn, 0.68f, kPreviewMetal, true);
      push_bridge_trace_side_outlines(expected, cx, 0, c.drawn);
    }
    expect_rects(mesh, rects_of(expected));
  }
  // Straight bridges carry both side strips, bent ones none.
  EXPECT_EQ(rects_of(preview(PreviewKind::Bridge, {{{5, 0}, kEast}})).size(), 3u + 2u);
  EXPECT_EQ(rects_of(preview(PreviewKind::Bridge, {{{5, 0}, kNorth | kEast}})).size(), 3u);
}

// Width depends on what lies below. Silicon crossing a primary of the other kind, or joining an
// overlay of its own kind, uses the overlay half-width of 0.42; on an empty cell or a primary of
// its own kind it uses 0.68. Each arm comes from the entry's mask, not from the connections on the
// board.
TEST_F(PreviewTest, SiliconWidthAndGatePreview) {
  const Rgba n = colors::kNSilicon;
  const Rgba p = colors::kPSilicon;
  // P across N primary without overlay: a crossing trace and the N gate patch to come.
  expect_rects(preview(PreviewKind::PSilicon, {{{1, 0}, kNorth}}),
               {square(2, 0, 0.42f, p), {1.58f, 0.42f, 2.42f, 1, p}, square(2, 0, 0.24f, n)});
  // The same stroke refused: red, and no gate is promised.
  expect_rects(preview(PreviewKind::PSilicon, {{{1, 0}, kNorth}}, false),
               {square(2, 0, 0.42f, kRefused), {1.58f, 0.42f, 2.42f, 1, kRefused}});
  // P onto a P overlay: overlay width; the gate already exists, so no patch.
  expect_rects(preview(PreviewKind::PSilicon, {{{2, 0}, kNorth}}),
               {square(4, 0, 0.42f, p), {3.58f, 0.42f, 4.42f, 1, p}});
  // N onto the N primary, and N onto an empty cell: full width.
  expect_rects(preview(PreviewKind::NSilicon, {{{1, 0}, kEast}}),
               {square(2, 0, 0.68f, n), {2.68f, -0.68f, 3, 0.68f, n}});
  expect_rects(preview(PreviewKind::NSilicon, {{{5, 0}, 0}}), {square(10, 0, 0.68f, n)});
}

// The mask is ignored: the first entry points east but gets no arm. A cell that already has a via
// is drawn like an empty one.
TEST_F(PreviewTest, ViaIsTheRingSquare) {
  expect_rects(preview(PreviewKind::Via, {{{3, 0}, kEast}, {{5, 0}, 0}}),
               {square(6, 0, 0.32f, colors::kViaRing), square(10, 0, 0.32f, colors::kViaRing)});
  expect_rects(preview(PreviewKind::Via, {{{5, 0}, 0}}, false), {square(10, 0, 0.32f, kRefused)});
}

// Covers the layer values 0 to 5 by casting, so a layer with a higher value would need a wider
// loop.
TEST_F(PreviewTest, EraseOverEmptyCellWithEmptyMaskDrawsNothing) {
  for (uint8_t layer = 0; layer <= 5; ++layer) {
    SCOPED_TRACE(static_cast<int>(layer));
    EXPECT_TRUE(preview(PreviewKind::Erase, {{{5, 0}, 0}}, true, static_cast<EraseLayer>(layer)).empty());
  }
}

// Where the chosen layer exists in the cell, its own connections are added to those of the stroke.
// In the first case north joins the east and west of the metal, giving a centre and three arms.
// Where the layer is absent, only the stroke's mask is drawn, in the no-effect colour.
TEST_F(PreviewTest, EraseShapesAndColours) {
  const Rgba effective{229 / 255.0f, 57 / 255.0f, 53 / 255.0f, 0.52f};
  const Rgba no_effect{1.0f, 0.333333f, 0.333333f, 0.52f};
  struct Case {
    const char* name;
    EraseLayer layer;
    uint8_t kind;
    bool valid;
    Cell cell;
    Connections mask;
    std::vector<Rect> expected;
  };
  // For the silicon layer kind 1 selects P and 0 selects N, so cell 2, which holds both, is hit at
  // 0.42 or at 0.68. The via case with an empty mask draws nothing although the cell has a via.
  // Everything uses the stroke's mask alone: the metal in cell 0 also runs west, yet only the east
  // arm appears.
  const std::vector<Case> cases = {
      {"metal joins the cell's own metal mask",
       EraseLayer::Metal,
       0,
       true,
       {0, 0},
       kNorth,
       {square(0, 0, 0.68f, effective),
        {0.68f, -0.68f, 1, 0.68f, effective},
        {-1, -0.68f, -0.68f, 0.68f, effective},
        {-0.68f, 0.68f, 0.68f, 1, effective}}},
      {"refused stroke never shows an effect",
       EraseLayer::Metal,
       0,
       false,
       {0, 0},
       0,
       {square(0, 0, 0.68f, no_effect), {0.68f, -0.68f, 1, 0.68f, no_effect}, {-1, -0.68f, -0.68f, 0.68f, no_effect}}},
      {"bridge mask",
       EraseLayer::Bridge,
       0,
       true,
       {0, 0},
       0,
       {square(0, 0, 0.68f, effective), {-0.68f, 0.68f, 0.68f, 1, effective}, {-0.68f, -1, 0.68f, -0.68f, effective}}},
      {"bridge where there is none",
       EraseLayer::Bridge,
       0,
       true,
       {4, 0},
       kWest,
       {square(8, 0, 0.68f, no_effect), {7, -0.68f, 7.32f, 0.68f, no_effect}}},
      {"P silicon hits the overlay at overlay width",
       EraseLayer::Silicon,
       1,
       true,
       {2, 0},
       0,
       {square(4, 0, 0.42f, effective), {3.58f, 0.42f, 4.42f, 1, effective}, {3.58f, -1, 4.42f, -0.42f, effective}}},
      {"N silicon hits the primary at full width",
       EraseLayer::Silicon,
       0,
       true,
       {2, 0},
       0,
       {square(4, 0, 0.68f, effective), {4.68f, -0.68f, 5, 0.68f, effective}, {3, -0.68f, 3.32f, 0.68f, effective}}},
      {"P silicon where there is only N",
       EraseLayer::Silicon,
       1,
       true,
       {1, 0},
       kEast,
       {square(2, 0, 0.68f, no_effect), {2.68f, -0.68f, 3, 0.68f, no_effect}}},
      {"via on a one-cell stroke has no mask", EraseLayer::Via, 0, true, {3, 0}, 0, {}},
      {"via along a stroke",
       EraseLayer::Via,
       0,
       true,
       {3, 0},
       kEast,
       {square(6, 0, 0.32f, effective), {6.32f, -0.32f, 7, 0.32f, effective}}},
      {"everything never shows an effect",
       EraseLayer::Everything,
       0,
       true,
       {0, 0},
       kEast,
       {square(0, 0, 0.68f, no_effect), {0.68f, -0.68f, 1, 0.68f, no_effect}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_rects(preview(PreviewKind::Erase, {{c.cell, c.mask}}, c.valid, c.layer, c.kind), c.expected);
  }
}

TEST_F(PreviewTest, ErasePortUsesThePortKind) {
  // The fixture board has no ports, so this test swaps in one with a clock port before asking for
  // any preview.
  sim = sim_with_board(R"({"version": 1, "cells": [
        {"x": 0, "y": 0, "port": {"kind": "clock", "label": "c"}}]})",
                       false);
  const Rgba effective{229 / 255.0f, 57 / 255.0f, 53 / 255.0f, 0.52f};
  const Rgba no_effect{1.0f, 0.333333f, 0.333333f, 0.52f};
  // For the port layer the same parameter carries a port kind. A match with the port in the cell
  // gives the effective colour and a mismatch the other one, while the shape is the stroke's mask
  // at half-width 0.68 in both.
  const uint8_t clock = 2;
  const uint8_t input = 0;
  expect_rects(preview(PreviewKind::Erase, {{{0, 0}, kSouth}}, true, EraseLayer::Port, clock),
               {square(0, 0, 0.68f, effective), {-0.68f, -1, 0.68f, -0.68f, effective}});
  expect_rects(preview(PreviewKind::Erase, {{{0, 0}, kSouth}}, true, EraseLayer::Port, input),
               {square(0, 0, 0.68f, no_effect), {-0.68f, -1, 0.68f, -0.68f, no_effect}});
}

}  // namespace
}  // namespace sim_render::grid::mesh
