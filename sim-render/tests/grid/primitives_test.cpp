/*
 * Checks the vertices and colours that the grid mesh helpers append, together with the background
 * colours, port colours and port glyph bitmaps. The geometry tests fill an empty GridMesh through
 * the push functions, then compare it as rectangles through expect_rects or, where vertex order
 * matters, by index. Cells are two world units wide: cell (x, y) is centred on (2x, 2y) with its
 * edges one unit away.
 */
#include "sim_render/grid/primitives.h"

#include <gtest/gtest.h>

#include "mesh_test_util.h"
#include "sim_render/port_glyph.h"

namespace sim_render::grid::mesh {
namespace {

using sim_core::board::PortKind;
using sim_core::board::SiliconKind;
using sim_core::cell::kEast;
using sim_core::cell::kNorth;
using sim_core::cell::kSouth;
using sim_core::cell::kWest;
using testing::expect_color_near;
using testing::expect_rects;
using testing::Rect;
using testing::square;

constexpr Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};

TEST(FillQuadTest, TwoTrianglesThroughTheFirstAndThirdCorner) {
  GridMesh mesh;
  const Rgba color{0.1f, 0.2f, 0.3f, 0.4f};
  // Corners go clockwise from the top left, with y pointing up. The first and third corners lie on
  // the shared diagonal, so both appear twice.
  push_fill_quad(mesh, {0, 1}, {1, 1}, {1, 0}, {0, 0}, color);
  const float expected[6][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}};
  ASSERT_EQ(mesh.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(mesh[i].pos[0], expected[i][0]) << i;
    EXPECT_EQ(mesh[i].pos[1], expected[i][1]) << i;
    EXPECT_EQ(mesh[i].color[0], 0.1f);
    EXPECT_EQ(mesh[i].color[1], 0.2f);
    EXPECT_EQ(mesh[i].color[2], 0.3f);
    EXPECT_EQ(mesh[i].color[3], 0.4f);
  }
}

TEST(CenterSquareTest, CellCentreIsTwiceTheCellCoordinate) {
  GridMesh mesh;
  // Cell (3, -2) has its centre at (6, -4). The second call appends to the same mesh and fills a
  // whole cell, half side 1.
  push_center_square(mesh, 3, -2, 0.32f, kRed);
  push_cell_quad(mesh, {-1, 0}, kRed);
  expect_rects(mesh, {square(6, -4, 0.32f, kRed), square(-2, 0, 1, kRed)});
}

// One push_trace_at call around a fixed centre. An arm starts half_width from the centre and ends
// at the cell edge, so at 0.68 the east arm covers x from 2.68 to 3.
struct TraceCase {
  const char* name;
  Connections mask;
  float half_width;
  // With an empty mask the square is expected even when this is false; with arms, false leaves a
  // gap between them.
  bool draw_centre;
  std::vector<Rect> expected;  // around cell (1, 0), centre (2, 0)
};

// An armless square takes the larger of half_width and 0.68: 0.42 grows, 0.77 stays. Arms and
// centre meet edge to edge without overlap, so a translucent colour is not blended twice within
// one trace.
TEST(TraceTest, ShapesByMaskWidthAndCentre) {
  const std::vector<TraceCase> cases = {
      // Without arms the dot is never smaller than a full trace, even for an overlay.
      {"empty overlay", 0, 0.42f, false, {square(2, 0, 0.68f, kRed)}},
      {"empty shadow", 0, 0.77f, true, {square(2, 0, 0.77f, kRed)}},
      {"east north",
       kEast | kNorth,
       0.68f,
       true,
       {square(2, 0, 0.68f, kRed), {2.68f, -0.68f, 3, 0.68f, kRed}, {1.32f, 0.68f, 2.68f, 1, kRed}}},
      {"all arms without centre, pushed east west north south",
       kNorth | kSouth | kEast | kWest,
       0.13f,
       false,
       {{2.13f, -0.13f, 3, 0.13f, kRed},
        {1, -0.13f, 1.87f, 0.13f, kRed},
        {1.87f, 0.13f, 2.13f, 1, kRed},
        {1.87f, -1, 2.13f, -0.13f, kRed}}},
      {"upper bits ignored", static_cast<Connections>(0xF0 | kSouth), 0.42f, false, {{1.58f, -1, 2.42f, -0.42f, kRed}}},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.name);
    GridMesh mesh;
    push_trace_at(mesh, 2.0f, 0.0f, c.mask, c.half_width, kRed, c.draw_centre);
    expect_rects(mesh, c.expected);
  }
}

TEST(LiveTraceLayerTest, ShadowTraceAndLiveCore) {
  const Rgba blue{0, 0, 1, 1};
  GridMesh silicon;
  push_live_trace_layer(silicon, {0, 1}, 0, 0.42f, blue, true, false);
  // An empty overlay mask still draws full-size squares; the live core keeps its width.
  expect_rects(silicon, {square(0, 2, 0.68f, colors::kShadow), square(0, 2, 0.68f, blue),
                         square(0, 2, 0.68f, colors::kLiveCore)});

  GridMesh metal;
  push_live_trace_layer(metal, {0, 0}, kEast, 0.68f, blue, false, true);
  expect_rects(metal, {square(0, 0, 0.75f, colors::kBridgeShadow),
                       {0.75f, -0.75f, 1, 0.75f, colors::kBridgeShadow},
                       square(0, 0, 0.68f, blue),
                       {0.68f, -0.68f, 1, 0.68f, blue}});

  GridMesh overlay;
  push_live_trace_layer(overlay, {0, 0}, kNorth, 0.42f, blue, false, false);
  expect_rects(overlay, {square(0, 0, 0.51f, colors::kShadow),
                         {-0.51f, 0.51f, 0.51f, 1, colors::kShadow},
                         square(0, 0, 0.42f, blue),
                         {-0.42f, 0.42f, 0.42f, 1, blue}});
}

struct OutlineCase {
  const char* name;
  Connections mask;
  std::vector<Rect> expected;  // around centre (0, 0)
};

// The strips fill 0.68 to 0.74 on both sides of the trace. Along it they reach the cell edge where
// there is an arm and stop at 0.68 where there is none: with north alone, y runs from -0.68 to 1.
// Masks that mix both axes add nothing.
TEST(BridgeSideOutlineTest, OnlyStraightBridgesGetTwoStrips) {
  const Rgba o = colors::kBridgeOutline;
  const std::vector<OutlineCase> cases = {
      {"north south", kNorth | kSouth, {{-0.74f, -1, -0.68f, 1, o}, {0.68f, -1, 0.74f, 1, o}}},
      {"north only", kNorth, {{-0.74f, -0.68f, -0.68f, 1, o}, {0.68f, -0.68f, 0.74f, 1, o}}},
      {"south only", kSouth, {{-0.74f, -1, -0.68f, 0.68f, o}, {0.68f, -1, 0.74f, 0.68f, o}}},
      {"east west", kEast | kWest, {{-1, 0.68f, 1, 0.74f, o}, {-1, -0.74f, 1, -0.68f, o}}},
      {"east only", kEast, {{-0.68f, 0.68f, 1, 0.74f, o}, {-0.68f, -0.74f, 1, -0.68f, o}}},
      {"west only", kWest, {{-1, 0.68f, 0.68f, 0.74f, o}, {-1, -0.74f, 0.68f, -0.68f, o}}},
      {"bent north east", kNorth | kEast, {}},
      {"junction", kNorth | kSouth | kEast, {}},
      {"empty", 0, {}},
  };
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    GridMesh mesh;
    push_bridge_trace_side_outlines(mesh, 0.0f, 0.0f, c.mask);
    expect_rects(mesh, c.expected);
  }
}

TEST(BridgePatchTest, PrimaryKindColourBrightenedWhenLive) {
  GridMesh mesh;
  push_bridge_patch(mesh, {1, 1}, SiliconKind::N, false);
  push_bridge_patch(mesh, {1, 1}, SiliconKind::P, true);
  expect_rects(mesh, {square(2, 2, 0.24f, colors::kNSilicon), square(2, 2, 0.24f, brightened(colors::kPSilicon))});
}

// The outline is 0.14 wide, so inner corners lie at 1 - 0.14 = 0.86. Neighbouring quads share the
// slanted edge between an outer corner and its inner one, which covers the frame without overlap
// in 4 x 6 = 24 vertices.
TEST(InsetOutlineTest, FourMitredQuadsInsideTheRectangle) {
  GridMesh mesh;
  push_inset_outline(mesh, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}, kRed);
  ASSERT_EQ(mesh.size(), 24u);
  // Each quad: outer edge, then the two inner corners in reverse.
  const float expected[4][4][2] = {
      {{-1, 1}, {1, 1}, {0.86f, 0.86f}, {-0.86f, 0.86f}},      // top
      {{1, 1}, {1, -1}, {0.86f, -0.86f}, {0.86f, 0.86f}},      // right
      {{1, -1}, {-1, -1}, {-0.86f, -0.86f}, {0.86f, -0.86f}},  // bottom
      {{-1, -1}, {-1, 1}, {-0.86f, 0.86f}, {-0.86f, -0.86f}},  // left
  };
  // Maps a quad's six vertices to its four corners, with the same diagonal split as
  // push_fill_quad.
  const int corner_of_vertex[6] = {0, 1, 2, 0, 2, 3};
  for (size_t q = 0; q < 4; ++q) {
    for (size_t v = 0; v < 6; ++v) {
      const auto& corner = expected[q][corner_of_vertex[v]];
      EXPECT_NEAR(mesh[q * 6 + v].pos[0], corner[0], 1e-6f) << q << "/" << v;
      EXPECT_NEAR(mesh[q * 6 + v].pos[1], corner[1], 1e-6f) << q << "/" << v;
    }
  }

  GridMesh range;
  // The corner cells are given high to low, so the result must not depend on their order. Cells 1
  // to 3 span 2 x 1 - 1 = 1 to 2 x 3 + 1 = 7. Vertex 7 is the second vertex of the right-hand
  // quad.
  push_cell_range_inset_outline(range, {3, 3}, {1, 1}, kRed);
  EXPECT_EQ(range[0].pos[0], 1.0f);  // top-left corner of cell (1, 3)
  EXPECT_EQ(range[0].pos[1], 7.0f);
  EXPECT_EQ(range[1].pos[0], 7.0f);  // top-right corner of cell (3, 3)
  EXPECT_EQ(range[7].pos[0], 7.0f);  // bottom-right corner of cell (3, 1)
  EXPECT_EQ(range[7].pos[1], 1.0f);
}

TEST(SelectionFillTest, FullCellsAtTheOffset) {
  GridMesh mesh;
  const std::vector<Cell> cells = {{0, 0}, {2, -1}};
  // The offset is in cells: (2, -1) moves to (3, 1), whose centre is (6, 2).
  push_selection_fill(mesh, cells, 1, 2, kRed);
  expect_rects(mesh, {square(2, 4, 1, kRed), square(6, 2, 1, kRed)});
}

// a follows the parity of x + y; b is 1 when bit 3 differs between x and y. Negative cells use the
// two's complement bits: -8 has bit 3 set and -9 does not, so (-8, -9) has b = 1. Dividing by 8
// instead would round toward zero and merge the blocks around the origin.
TEST(ColorTest, CheckerboardLevels) {
  struct Case {
    Cell cell;
    float a, b;
  };
  // a: odd cells lighter; b: 8 x 8 blocks, by bit 3 of each coordinate.
  const Case cases[] = {{{0, 0}, -1, -1}, {{1, 0}, 1, -1}, {{8, 0}, -1, 1},   {{9, 0}, 1, 1},
                        {{8, 8}, -1, -1}, {{-1, 0}, 1, 1}, {{-1, -2}, 1, -1}, {{-8, -9}, 1, 1}};
  for (const Case& c : cases) {
    const Rgba expected{0.14901961f + 0.018039f * c.a - 0.010784f * c.b,
                        0.21568628f + 0.026471f * c.a + 0.004902f * c.b,
                        0.27058825f + 0.033333f * c.a + 0.018627f * c.b, 1.0f};
    expect_color_near(background_color(c.cell), expected, std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
  }
}

TEST(ColorTest, NamedColoursAndBrightening) {
  expect_color_near(colors::kNSilicon, {0, 222 / 255.0f, 1, 1}, "N");
  expect_color_near(colors::kPSilicon, {243 / 255.0f, 0, 191 / 255.0f, 1}, "P");
  expect_color_near(colors::kMetal, {189 / 255.0f, 195 / 255.0f, 199 / 255.0f, 0.42f}, "metal");
  expect_color_near(colors::kViaRing, {110 / 255.0f, 118 / 255.0f, 120 / 255.0f, 1}, "via ring");
  expect_color_near(colors::kDarkInset, {27 / 255.0f, 38 / 255.0f, 49 / 255.0f, 1}, "dark inset");
  // Each colour channel moves 18 % of the way to 1 and alpha stays: 0.5 + 0.18 x 0.5 = 0.59.
  expect_color_near(brightened({0, 0.5f, 1, 0.3f}), {0.18f, 0.59f, 1, 0.3f}, "brightened");
}

// An input is bright when either flag is set. An output follows live and ignores state, and
// PowerHigh has one colour for both levels.
TEST(ColorTest, PortColoursByKindLevelAndInputState) {
  struct Case {
    PortKind kind;
    bool live, state;
    Rgba expected;
  };
  const Rgba input_dim{0.0254118f, 0.628863f, 0.296471f, 1};
  const Rgba input_bright{0.32f, 0.850667f, 0.544f, 1};
  const Case cases[] = {
      {PortKind::Input, false, false, input_dim},
      {PortKind::Input, false, true, input_bright},  // switched on, even with no simulation
      {PortKind::Input, true, false, input_bright},
      {PortKind::Output, false, false, {0.785412f, 0.461961f, 0.0461176f, 1}},
      {PortKind::Output, true, false, {1.0f, 0.701333f, 0.32f, 1}},
      {PortKind::Output, false, true, {0.785412f, 0.461961f, 0.0461176f, 1}},
      {PortKind::Clock, false, false, {0.397961f, 0.265255f, 0.806118f, 1}},
      {PortKind::Clock, true, false, {0.653333f, 0.525333f, 1.0f, 1}},
      {PortKind::PowerHigh, false, false, {1.0f, 0.381333f, 0.504f, 1}},
      {PortKind::PowerHigh, true, false, {1.0f, 0.381333f, 0.504f, 1}},
  };
  for (const Case& c : cases) {
    expect_color_near(port_color(c.kind, c.live, c.state), c.expected,
                      "kind " + std::to_string(static_cast<int>(c.kind)) + " live " + std::to_string(c.live) +
                          " state " + std::to_string(c.state));
  }
}

TEST(PortGlyphTest, RowsAndDots) {
  using port_glyph::port_glyph_rows;
  EXPECT_EQ(port_glyph_rows(PortKind::Input), (std::array<uint8_t, 5>{0x1F, 0x04, 0x04, 0x04, 0x1F}));
  EXPECT_EQ(port_glyph_rows(PortKind::Output), (std::array<uint8_t, 5>{0x1F, 0x11, 0x11, 0x11, 0x1F}));
  EXPECT_EQ(port_glyph_rows(PortKind::Clock), (std::array<uint8_t, 5>{0x1F, 0x10, 0x10, 0x10, 0x1F}));
  EXPECT_EQ(port_glyph_rows(PortKind::PowerHigh), (std::array<uint8_t, 5>{0x11, 0x11, 0x11, 0x0A, 0x04}));
  // The most significant of the five bits is the leftmost column.
  const auto clock = port_glyph_rows(PortKind::Clock);
  // The row comes first, then the column. Row 2 of the clock is 0x10, the leftmost of the five
  // bits, so column 0 is lit and column 4 is not.
  EXPECT_TRUE(port_glyph::glyph_dot(clock, 2, 0));
  EXPECT_FALSE(port_glyph::glyph_dot(clock, 2, 4));
  const auto power = port_glyph_rows(PortKind::PowerHigh);
  EXPECT_TRUE(port_glyph::glyph_dot(power, 4, 2));
  EXPECT_FALSE(port_glyph::glyph_dot(power, 4, 1));
}

}  // namespace
}  // namespace sim_render::grid::mesh
