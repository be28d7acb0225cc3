/*
 * Reads the toolbox's vertex list back as rectangles, colours and shape parameters and compares
 * them with the layout functions and the expected colours. Whole-frame tests start from
 * paint_view, change some fields and call draw, which runs prepare_toolbox_draw and hands the
 * vertices to shapes_of. Shapes are then looked up by their place in the drawing order, so that
 * order is itself under test. The indexes from kFirstTool on hold for a frame with a ring; without
 * one the tools move forward by one. Panels and pickers that open later are found by counting from
 * the size of a frame without them.
 */
#include "sim_render/toolbox/mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_render/port_glyph.h"

namespace sim_render::toolbox::mesh {
namespace {

using layout::toolbox_layout_with_density;

constexpr float kW = 2000;
constexpr float kH = 1000;
constexpr float kS = 88;  // button size at density 2, 1000 pixels high
// Corner radius of a button at rest: 0.22 x 88 = 19.36 pixels.
constexpr float kRadius = 0.22f * kS;

// One shape read back from its six vertices.
struct DrawnShape {
  Rect rect;
  Rgba color;
  Shape shape = Shape::RoundedBox;
  // What the four numbers mean depends on the shape: rounded_box_params, ring_params and
  // pill_params fill them differently.
  ShapeParams params{};
};

// Reads the vertex list back as shapes; fails the test unless every six vertices form
// one quad with constant colour, parameters and shape.
std::vector<DrawnShape> shapes_of(const std::vector<ToolboxVertex>& vertices) {
  std::vector<DrawnShape> shapes;
  // This is EXPECT because a fatal assertion needs a function that returns void. The loop
  // condition below then leaves an incomplete last group unread instead of running past the end.
  EXPECT_EQ(vertices.size() % 6, 0u);
  for (size_t i = 0; i + 6 <= vertices.size(); i += 6) {
    const ToolboxVertex* v = &vertices[i];
    DrawnShape s;
    // Vertex 0 is the top left corner and vertex 2 the bottom right, so these two give the whole
    // rectangle; the table below checks the other four against it.
    s.rect = {v[0].pos[0], v[0].pos[1], v[2].pos[0], v[2].pos[1]};
    s.color = {v[0].color[0], v[0].color[1], v[0].color[2], v[0].color[3]};
    s.shape = static_cast<Shape>(v[0].shape);
    s.params = {v[0].params[0], v[0].params[1], v[0].params[2], v[0].params[3]};
    // Two triangles that share the diagonal from top left to bottom right. The columns are x, y
    // and the local coordinates, which run from -1 to 1 across the quad whatever its size.
    const float corners[6][4] = {{s.rect.x0, s.rect.y0, -1, -1}, {s.rect.x1, s.rect.y0, 1, -1},
                                 {s.rect.x1, s.rect.y1, 1, 1},   {s.rect.x0, s.rect.y0, -1, -1},
                                 {s.rect.x1, s.rect.y1, 1, 1},   {s.rect.x0, s.rect.y1, -1, 1}};
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(v[k].pos[0], corners[k][0]) << "shape " << i / 6 << " vertex " << k;
      EXPECT_EQ(v[k].pos[1], corners[k][1]) << "shape " << i / 6 << " vertex " << k;
      EXPECT_EQ(v[k].local[0], corners[k][2]) << "shape " << i / 6 << " vertex " << k;
      EXPECT_EQ(v[k].local[1], corners[k][3]) << "shape " << i / 6 << " vertex " << k;
      for (int c = 0; c < 4; ++c) {
        // Values interpolated between vertices stay constant over the quad only when its vertices
        // agree, so one differing vertex would show as a gradient.
        EXPECT_EQ(v[k].color[c], v[0].color[c]);
        EXPECT_EQ(v[k].params[c], v[0].params[c]);
      }
      EXPECT_EQ(v[k].shape, v[0].shape);
    }
    shapes.push_back(s);
  }
  return shapes;
}

// The tolerance of 1e-5 is far below one 8-bit colour step (1 / 255, about 0.0039), so a colour
// off by a single step still fails.
void expect_color(const Rgba& actual, const Rgba& expected, const std::string& where) {
  EXPECT_NEAR(actual.r, expected.r, 1e-5f) << where;
  EXPECT_NEAR(actual.g, expected.g, 1e-5f) << where;
  EXPECT_NEAR(actual.b, expected.b, 1e-5f) << where;
  EXPECT_NEAR(actual.a, expected.a, 1e-5f) << where;
}

// Allows for rounding in float sums at coordinates in the thousands, and is still far below a
// visible fraction of a pixel.
void expect_rect(const Rect& actual, const Rect& expected, const std::string& where) {
  EXPECT_NEAR(actual.x0, expected.x0, 2e-3f) << where;
  EXPECT_NEAR(actual.y0, expected.y0, 2e-3f) << where;
  EXPECT_NEAR(actual.x1, expected.x1, 2e-3f) << where;
  EXPECT_NEAR(actual.y1, expected.y1, 2e-3f) << where;
}

// Paint mode, Metal selected, ring at rest on it, nothing hovered or open.
ToolboxView paint_view() {
  ToolboxView view;
  // Has to match the density of 2 given to the layout functions and assumed by kS, or the drawn
  // and expected rectangles part ways.
  view.density = 2;
  view.mode = EditorMode::Paint;
  view.tool_selected = true;
  view.tool = ToolKind::Metal;
  return view;
}

// Builds one frame for the 2000 x 1000 window and reads it back. The count returned by
// prepare_toolbox_draw is a number of vertices, six to a shape, and is checked here for each frame
// drawn.
std::vector<DrawnShape> draw(const ToolboxView& view, std::span<const OverlayPanel> panels = {}) {
  std::vector<ToolboxVertex> vertices;
  const uint32_t count = prepare_toolbox_draw(vertices, kW, kH, view, panels);
  EXPECT_EQ(count, vertices.size());
  return shapes_of(vertices);
}

// Counts the lit cells of the 5 x 5 glyph. A lit cell is drawn as one shape on top of one backing,
// so a glyph takes 1 + dots shapes, and tests use this to step over it.
int count_glyph_dots(PortKind kind) {
  const auto rows = port_glyph::port_glyph_rows(kind);
  int dots = 0;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) dots += port_glyph::glyph_dot(rows, r, c) ? 1 : 0;
  }
  return dots;
}

// Shapes of the default frame, in order.
constexpr size_t kBar = 0;
// The second separator follows at index 2, which is why the buttons start at 3.
constexpr size_t kFirstSeparator = 1;
constexpr size_t kModeButton = 3;
constexpr size_t kSettingsButton = 4;
// These indexes follow the drawing order, not the slots: Blocks is the fifth shape after the bar
// but slot 9 in the layout.
constexpr size_t kBlocksButton = 5;
constexpr size_t kPauseButton = 6;
constexpr size_t kRunButton = 7;
// The ring comes before the tools in the list. In a frame without one this index holds the first
// tool.
constexpr size_t kRing = 8;
constexpr size_t kFirstTool = 9;

TEST(ToolboxShapeTest, QuadCornersAndParameters) {
  std::vector<ToolboxVertex> vertices;
  push_shape(vertices, {10, 20, 30, 60}, {0.1f, 0.2f, 0.3f, 0.4f}, Shape::Ring, {1, 2, 3, 4});
  const auto shapes = shapes_of(vertices);
  ASSERT_EQ(shapes.size(), 1u);
  expect_rect(shapes[0].rect, {10, 20, 30, 60}, "quad");
  EXPECT_EQ(shapes[0].shape, Shape::Ring);
  // The raw number is checked as well, because shapes_of casts it back to the enum and would not
  // notice if Ring were renumbered.
  EXPECT_EQ(vertices[0].shape, 3u);
  EXPECT_EQ(shapes[0].params, (ShapeParams{1, 2, 3, 4}));

  // 40 x 20: m = 10.
  EXPECT_EQ(rounded_box_params({0, 0, 40, 20}, 5), (ShapeParams{0.5f, 2, 1, 0}));
  // The radius is divided by m, half the shorter side, and then limited: 50 / 10 = 5 becomes 0.99
  // and a negative radius becomes 0.
  EXPECT_EQ(rounded_box_params({0, 0, 40, 20}, 50)[0], 0.99f);
  EXPECT_EQ(rounded_box_params({0, 0, 40, 20}, -3)[0], 0.0f);
  // A 1-pixel-wide box normalises by 1, not by its half-width.
  EXPECT_EQ(rounded_box_params({0, 0, 1, 10}, 0), (ShapeParams{0, 0.5f, 5, 0}));
  // With m = 10 the width 3 gives 0.3 and the radius 5 gives 0.5, followed by the half sides 20 /
  // 10 and 10 / 10.
  EXPECT_EQ(ring_params({0, 0, 40, 20}, 3, 5), (ShapeParams{0.3f, 0.5f, 2, 1}));
  // The relative ring width is kept within 0.02 to 0.5: 3 / 200 = 0.015 is raised to 0.02, and
  // below 3 / 2 = 1.5 is cut to 0.5.
  EXPECT_EQ(ring_params({0, 0, 400, 400}, 3, 5)[0], 0.02f);
  EXPECT_EQ(ring_params({0, 0, 4, 4}, 3, 5)[0], 0.5f);
  // The second parameter is width over height, 100 / 20 = 5, and does not drop below 1: the next
  // box would give 10 / 20 = 0.5.
  EXPECT_EQ(pill_params({0, 0, 100, 20}, 0.44f), (ShapeParams{0.44f, 5, 0, 0}));
  EXPECT_EQ(pill_params({0, 0, 10, 20}, 0.44f)[1], 1.0f);
}

TEST(ToolboxShapeTest, HoverRectGrowsAboutTheCentre) {
  const Rect r{100, 200, 200, 240};
  EXPECT_EQ(hover_rect(r, 0), r);
  // A negative hover amount counts as none instead of shrinking the rectangle.
  EXPECT_EQ(hover_rect(r, -1), r);
  // Full hover adds 4.5 percent to both sides, split about the centre: 0.045 x 100 / 2 = 2.25 left
  // and right, 0.045 x 40 / 2 = 0.9 above and below.
  expect_rect(hover_rect(r, 1), {100 - 2.25f, 200 - 0.9f, 200 + 2.25f, 240 + 0.9f}, "t = 1");
}

TEST(ToolboxShapeTest, ModalShellDimsTheWindowThenDrawsThePanel) {
  std::vector<ToolboxVertex> vertices;
  append_modal_shell(vertices, 800, 600, {10, 20, 110, 220}, 8, 0.5f);
  const auto shapes = shapes_of(vertices);
  ASSERT_EQ(shapes.size(), 2u);
  // The dim comes first in the list so that the panel lies over it.
  expect_rect(shapes[0].rect, {0, 0, 800, 600}, "dim");
  expect_color(shapes[0].color, {0, 0, 0, 0.225f}, "dim");
  // Radius 0 keeps the dim square, so it reaches into the corners of the window.
  EXPECT_EQ(shapes[0].params[0], 0.0f);
  expect_rect(shapes[1].rect, {10, 20, 110, 220}, "panel");
  expect_color(shapes[1].color, grid::rgb8(20, 20, 20, 0.5f), "panel");
  EXPECT_EQ(shapes[1].params, rounded_box_params({10, 20, 110, 220}, 8));
}

TEST(ToolboxShapeTest, PortGlyphDots) {
  for (PortKind kind : {PortKind::Input, PortKind::Output, PortKind::Clock, PortKind::PowerHigh}) {
    SCOPED_TRACE(static_cast<int>(kind));
    std::vector<ToolboxVertex> vertices;
    // c = 100, centre (150, 70).
    append_port_tool_glyph(vertices, {100, 20, 200, 120}, kind, 0.5f);
    const auto shapes = shapes_of(vertices);
    ASSERT_EQ(shapes.size(), 1u + static_cast<size_t>(count_glyph_dots(kind)));
    // The backing is 72 wide in a slot of 100, so it reaches 36 each way from the centre (150,
    // 70).
    expect_rect(shapes[0].rect, {114, 34, 186, 106}, "backing");
    expect_color(shapes[0].color, grid::rgb8(27, 38, 49, 0.5f), "backing");
    // A radius of 7.2 pixels over the half side of 36 gives 0.2.
    EXPECT_NEAR(shapes[0].params[0], 7.2f / 36, 1e-6f);
    for (size_t i = 1; i < shapes.size(); ++i) {
      expect_color(shapes[i].color, with_alpha(port_kind_color(kind), 0.5f), "dot");
      EXPECT_NEAR(shapes[i].rect.width(), 8, 1e-4f);
      EXPECT_EQ(shapes[i].params, rounded_box_params(shapes[i].rect, 0.18f * 8));
    }
  }
  // The Input glyph's top row spans columns -2..2 at row offset -2: first dot centred at
  // (150 - 26, 70 - 26).
  std::vector<ToolboxVertex> vertices;
  append_port_tool_glyph(vertices, {100, 20, 200, 120}, PortKind::Input, 1);
  const auto shapes = shapes_of(vertices);
  expect_rect(shapes[1].rect, {120, 40, 128, 48}, "first dot");
  // The last dot is centred at (150 + 26, 70 + 26) and reaches 4 pixels each way. The offset of 26
  // covers two columns, so dots stand 13 apart with 5 pixels between them.
  expect_rect(shapes.back().rect, {172, 92, 180, 100}, "last dot");
}

TEST(ToolboxShapeTest, IconOutlineShiftsOnePixelEachWay) {
  const auto placements = icon_outline_placements(10, 20, 0.5f);
  // The order is left, right, up, down. The alpha of 0.5 comes out as 0.45, nine tenths of it.
  const LabelPlacement expected[4] = {{9, 20, 0.45f, 3}, {11, 20, 0.45f, 3}, {10, 19, 0.45f, 3}, {10, 21, 0.45f, 3}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(placements[i], expected[i]) << i;

  // Records what the callback receives. The output element type and the callback both come from
  // the caller, so the calls can be checked as plain values without real text vertices.
  struct Pushed {
    float x, y, alpha;
    uint32_t style;
    bool inset;
  };
  std::vector<Pushed> pushed;
  push_icon_outline_quads(
      pushed, 10, 20, 0, 0, 0.5f,
      [](std::vector<Pushed>& out, float x, float y, int, int, float alpha, uint32_t style, bool inset) {
        out.push_back({x, y, alpha, style, inset});
      });
  ASSERT_EQ(pushed.size(), 4u);
  EXPECT_EQ(pushed[3].y, 21.0f);
  EXPECT_TRUE(pushed[0].inset);
}

TEST(ToolboxDrawTest, DefaultFrameShapesInOrder) {
  const auto shapes = draw(paint_view());
  const ToolboxLayout l = toolbox_layout_with_density(kW, kH, 2);
  // The port tool shows the Input glyph by default: one backing and its dots.
  const size_t glyph_shapes = 1 + static_cast<size_t>(count_glyph_dots(PortKind::Input));
  // Bar, 2 separators, 5 buttons, ring, 5 tools, the port glyph, history panel and its
  // two buttons.
  ASSERT_EQ(shapes.size(), 1 + 2 + 5 + 1 + 5 + glyph_shapes + 3);

  EXPECT_EQ(shapes[kBar].shape, Shape::Pill);
  expect_rect(shapes[kBar].rect, l.bar, "bar");
  expect_color(shapes[kBar].color, grid::rgb8(20, 20, 20, 1), "bar");
  EXPECT_NEAR(shapes[kBar].params[0], 0.44f, 1e-6f);
  // Width over height, 1137.04 / 144, or about 7.9.
  EXPECT_NEAR(shapes[kBar].params[1], l.bar.width() / 144, 1e-5f);

  // The first separator parts the Blocks button (slot 9, beside settings) from the tools.
  const float sep_x = (l.slots[kBlocksSlot].x1 + l.slots[kFirstToolSlot].x0) / 2;
  // One pixel wide and 79.2 high, centred on the bar at y 908. For this layout sep_x is (750.68 +
  // 792.96) / 2 = 771.82.
  expect_rect(shapes[kFirstSeparator].rect, {sep_x - 0.5f, 908 - 39.6f, sep_x + 0.5f, 908 + 39.6f}, "separator");
  expect_color(shapes[kFirstSeparator + 1].color, grid::rgb8(40, 40, 40, 1), "separator");

  expect_rect(shapes[kModeButton].rect, l.slots[0], "mode button");
  expect_color(shapes[kModeButton].color, grid::rgb8(27, 191, 106, 1), "paint mode");
  EXPECT_EQ(shapes[kModeButton].params, rounded_box_params(l.slots[0], kRadius));
  expect_color(shapes[kSettingsButton].color, grid::rgb8(85, 97, 109, 1), "settings");
  expect_rect(shapes[kBlocksButton].rect, l.slots[kBlocksSlot], "blocks");
  expect_color(shapes[kBlocksButton].color, grid::rgb8(0, 150, 136, 1), "blocks");
  expect_color(shapes[kPauseButton].color, grid::rgb8(85, 97, 109, 0.6f), "pause, stopped");
  // Slot 7 is drawn as shape 6; the two numberings differ because Blocks is drawn before Pause.
  expect_rect(shapes[kPauseButton].rect, l.slots[7], "pause");
  expect_color(shapes[kRunButton].color, grid::rgb8(37, 174, 96, 1), "run");

  // Ring around slot 2 grown by 0.03 x 88 + 3 = 5.64.
  EXPECT_EQ(shapes[kRing].shape, Shape::Ring);
  const Rect ring{l.slots[2].x0 - 5.64f, l.slots[2].y0 - 5.64f, l.slots[2].x1 + 5.64f, l.slots[2].y1 + 5.64f};
  expect_rect(shapes[kRing].rect, ring, "ring");
  expect_color(shapes[kRing].color, {1, 1, 1, 1}, "ring");
  // The ring is 88 + 2 x 5.64 = 99.28 wide, so lengths are divided by half of that, 49.64. The
  // line is 3 pixels thick.
  EXPECT_NEAR(shapes[kRing].params[0], 3 / 49.64f, 1e-5f);
  // The radius is the button's 19.36 plus the 5.64 the ring stands out, 25 pixels in all, which
  // keeps the ring parallel to the button's corners.
  EXPECT_NEAR(shapes[kRing].params[1], (0.03f * 88 + 3 + 0.22f * 88) / 49.64f, 1e-5f);

  // The selected Metal tool is lightened by 0.091.
  expect_color(shapes[kFirstTool].color, lighten(grid::rgb8(189, 195, 199, 1), 0.091f), "metal, selected");
  expect_color(shapes[kFirstTool + 1].color, grid::rgb8(0, 222, 255, 1), "N silicon");
  expect_color(shapes[kFirstTool + 2].color, grid::rgb8(243, 0, 191, 1), "P silicon");
  expect_color(shapes[kFirstTool + 3].color, grid::rgb8(127, 140, 141, 1), "via");
  expect_color(shapes[kFirstTool + 4].color, grid::rgb8(0, 200, 83, 1), "input port");
  expect_rect(shapes[kFirstTool + 4].rect, l.slots[6], "port slot");
  expect_color(shapes[kFirstTool + 5].color, grid::rgb8(27, 38, 49, 1), "port glyph backing");

  // The glyph's length depends on its dots, so the history panel's place is computed from it
  // instead of being a constant.
  const size_t history = kFirstTool + 5 + glyph_shapes;
  expect_color(shapes[history].color, grid::rgb8(20, 20, 20, 0.96f), "history panel");
  // Nothing to undo or redo: both dimmed.
  expect_color(shapes[history + 1].color, grid::rgb8(85, 97, 109, 0.4f), "undo unavailable");
  expect_color(shapes[history + 2].color, grid::rgb8(85, 97, 109, 0.4f), "redo unavailable");
}

TEST(ToolboxDrawTest, OpacityScalesEveryAlpha) {
  ToolboxView view = paint_view();
  view.opacity = 0.5f;
  view.can_undo = true;
  const auto shapes = draw(view);
  expect_color(shapes[kBar].color, grid::rgb8(20, 20, 20, 0.5f), "bar");
  expect_color(shapes[kPauseButton].color, grid::rgb8(85, 97, 109, 0.3f), "pause, stopped");
  EXPECT_NEAR(shapes[kRing].color.a, 0.5f, 1e-6f);
  // The history panel and its two buttons close this frame, so the panel is third from the end.
  const size_t history = shapes.size() - 3;
  EXPECT_NEAR(shapes[history].color.a, 0.48f, 1e-6f);
  // An available button has alpha 0.82, halved here to 0.41; redo stays dimmed, 0.4 x 0.5 = 0.2.
  expect_color(shapes[history + 1].color, grid::rgb8(10, 132, 255, 0.41f), "undo available");
  EXPECT_NEAR(shapes[history + 2].color.a, 0.2f, 1e-6f);
}

TEST(ToolboxDrawTest, InvisibleToolboxDrawsOnlyOverlayPanels) {
  ToolboxView view = paint_view();
  // Not quite zero, yet low enough for the toolbox to be left out altogether.
  view.opacity = 0.001f;
  const OverlayPanel panels[] = {
      {0.1f, 0.2f, 0.3f, 0.9f, {10, 10, 110, 50}, 30},  // radius limited to 20
      {1, 1, 1, 1, {10, 10, 10, 50}, 4},                // zero width: skipped
      {1, 1, 1, 1, {10, 10, 50, 5}, 4},                 // negative height: skipped
  };
  const auto shapes = draw(view, panels);
  ASSERT_EQ(shapes.size(), 1u);
  // The alpha of 0.9 arrives unchanged: the toolbox's opacity does not apply to overlay panels.
  expect_color(shapes[0].color, {0.1f, 0.2f, 0.3f, 0.9f}, "panel");
  EXPECT_EQ(shapes[0].params, rounded_box_params({10, 10, 110, 50}, 20));
  // For a panel 40 high m is 20, so the limited radius still gives 20 / 20 = 1, which is cut to
  // 0.99.
  EXPECT_EQ(shapes[0].params[0], 0.99f);
}

TEST(ToolboxDrawTest, SlideOffsetMovesToolboxShapesButNotOverlayPanels) {
  ToolboxView view = paint_view();
  const OverlayPanel panel{1, 1, 1, 1, {10, 10, 110, 50}, 4};
  const auto resting = draw(view, {&panel, 1});
  view.slide_offset = 30;
  const auto slid = draw(view, {&panel, 1});
  ASSERT_EQ(resting.size(), slid.size());
  // Stops one short of the end, because the last shape is the overlay panel, which must stay where
  // it is.
  for (size_t i = 0; i + 1 < slid.size(); ++i) {
    EXPECT_NEAR(slid[i].rect.y0, resting[i].rect.y0 + 30, 1e-3f) << i;
    EXPECT_EQ(slid[i].rect.x0, resting[i].rect.x0) << i;
  }
  expect_rect(slid.back().rect, panel.rect, "overlay panel");
  // A negative offset is ignored.
  view.slide_offset = -30;
  EXPECT_EQ(draw(view, {&panel, 1})[kBar].rect, resting[kBar].rect);
}

TEST(ToolboxDrawTest, RingOnlyInPaintAndErase) {
  const struct {
    EditorMode mode;
    bool tool_selected;
    bool ring;
  } cases[] = {
      {EditorMode::Paint, true, true},     {EditorMode::Erase, true, true},   {EditorMode::Select, true, false},
      {EditorMode::Interact, true, false}, {EditorMode::Paint, false, false},
  };
  for (const auto& c : cases) {
    ToolboxView view = paint_view();
    view.mode = c.mode;
    view.tool_selected = c.tool_selected;
    int rings = 0;
    // Counts over the whole frame instead of looking at kRing, since that index holds a tool when
    // no ring is drawn.
    for (const DrawnShape& s : draw(view)) rings += s.shape == Shape::Ring ? 1 : 0;
    EXPECT_EQ(rings, c.ring ? 1 : 0) << "mode " << static_cast<int>(c.mode);
  }
}

TEST(ToolboxDrawTest, RingBlendsBetweenSlotsAndClamps) {
  const ToolboxLayout l = toolbox_layout_with_density(kW, kH, 2);
  const auto ring_for = [](float highlight) {
    ToolboxView view = paint_view();
    // The highlight counts tools, not slots: 0 is Metal in slot 2 and 4 is the port tool in slot
    // 6.
    view.highlight = highlight;
    return draw(view)[kRing].rect;
  };
  // Halfway between tools 1 and 2, which are slots 3 and 4. The ring moves without changing its
  // width.
  const Rect half_way = ring_for(1.5f);
  EXPECT_NEAR(half_way.center_x(), (l.slots[3].center_x() + l.slots[4].center_x()) / 2, 2e-3f);
  EXPECT_NEAR(half_way.width(), 88 + 2 * 5.64f, 2e-3f);
  EXPECT_NEAR(ring_for(4).center_x(), l.slots[6].center_x(), 2e-3f);
  // Values beyond the ends are clamped: 9 acts as 4 and, below, -2 acts as 0.
  EXPECT_NEAR(ring_for(9).center_x(), l.slots[6].center_x(), 2e-3f);
  EXPECT_NEAR(ring_for(-2).center_x(), l.slots[2].center_x(), 2e-3f);
}

TEST(ToolboxDrawTest, HoverAndRunState) {
  const ToolboxLayout l = toolbox_layout_with_density(kW, kH, 2);
  ToolboxView view = paint_view();
  view.hovered = ToolboxHit::of(ToolboxHitKind::Settings);
  view.running = true;
  view.mode = EditorMode::Interact;
  auto shapes = draw(view);
  expect_rect(shapes[kSettingsButton].rect, hover_rect(l.slots[1], 1), "hovered settings");
  expect_color(shapes[kSettingsButton].color, lighten(grid::rgb8(85, 97, 109, 1), 0.14f), "hovered settings");
  // The radius grows by the same 4.5 percent as the button, to about 20.23 pixels, so the corners
  // keep their proportion.
  EXPECT_EQ(shapes[kSettingsButton].params, rounded_box_params(hover_rect(l.slots[1], 1), kRadius * 1.045f));
  expect_color(shapes[kModeButton].color, grid::rgb8(94, 92, 230, 1), "interact mode");
  expect_color(shapes[kPauseButton].color, grid::rgb8(10, 132, 255, 1), "pause, running");
  expect_color(shapes[kRunButton].color, grid::rgb8(255, 59, 48, 1), "stop");
  view.paused = true;
  expect_color(draw(view)[kPauseButton].color, grid::rgb8(255, 176, 0, 1), "pause, paused");

  // A hovered tool (no ring in Interact mode, so tools start one shape earlier).
  view.hovered = ToolboxHit::tool_item(ToolKind::Via);
  shapes = draw(view);
  // Via is the fourth tool, so it is three after the first, which takes the ring's index in this
  // mode.
  const DrawnShape& via = shapes[kRing + 3];
  expect_rect(via.rect, hover_rect(l.slots[5], 1), "hovered via");
  expect_color(via.color, lighten(grid::rgb8(127, 140, 141, 1), 0.14f), "hovered via");
}

TEST(ToolboxDrawTest, SelectionActionsPanel) {
  const auto selection = layout::selection_action_layout_with_density(kW, kH, 2);
  ToolboxView view = paint_view();
  const size_t without = draw(view).size();
  view.selection_actions_shown = true;
  view.duplicating = true;
  view.selection_hover = SelectionButton::Delete;
  const auto shapes = draw(view);
  // The four extra shapes are the panel and its three buttons, added after the plain frame, so the
  // old size is the panel's index.
  ASSERT_EQ(shapes.size(), without + 4);
  const size_t panel = without;
  expect_rect(shapes[panel].rect, selection.panel, "selection panel");
  // Duplicating lightens its button by 0.077, less than the 0.14 of a hover, so the two states can
  // be told apart.
  expect_color(shapes[panel + 1].color, lighten(grid::rgb8(27, 191, 106, 0.82f), 0.077f), "duplicating");
  expect_rect(shapes[panel + 2].rect, hover_rect(selection.items[1], 1), "hovered delete");
  expect_color(shapes[panel + 2].color, lighten(grid::rgb8(255, 59, 48, 0.82f), 0.14f), "hovered delete");
  expect_rect(shapes[panel + 3].rect, selection.items[2], "save as block");
  expect_color(shapes[panel + 3].color, grid::rgb8(0, 150, 136, 0.82f), "save as block");
}

TEST(ToolboxDrawTest, PickersDrawAModalShellAndTheirItems) {
  ToolboxView view = paint_view();
  const size_t base = draw(view).size();

  view.mode_picker_open = true;
  view.mode_picker_hover = ModePickerItem::Select;
  auto shapes = draw(view);
  // Two shapes for the shell, the dim and the panel, then four items; the first item is at base +
  // 2.
  ASSERT_EQ(shapes.size(), base + 2 + 4);
  const auto mode = layout::mode_picker_layout_with_density(kW, kH, 2);
  expect_rect(shapes[base].rect, {0, 0, kW, kH}, "dim");
  expect_rect(shapes[base + 1].rect, mode.panel, "mode panel");
  expect_color(shapes[base + 2].color, lighten(grid::rgb8(27, 191, 106, 0.82f), 0.084f), "current mode");
  // Select is the third item, two after base + 2. The hovered item takes 0.14, the current one
  // 0.084.
  expect_color(shapes[base + 4].color, lighten(grid::rgb8(10, 132, 255, 0.82f), 0.14f), "hovered mode");
  expect_color(shapes[base + 5].color, grid::rgb8(94, 92, 230, 0.82f), "interact");

  // Closed again so that the shapes after base belong to the next picker.
  view.mode_picker_open = false;
  view.metal_picker_open = true;
  view.metal_bridge = true;
  shapes = draw(view);
  ASSERT_EQ(shapes.size(), base + 2 + 2);
  expect_color(shapes[base + 2].color, grid::rgb8(189, 195, 199, 0.82f), "metal");
  expect_color(shapes[base + 3].color, lighten(grid::rgb8(10, 132, 255, 0.82f), 0.084f), "current bridge");

  view.metal_picker_open = false;
  view.port_picker_open = true;
  view.port_kind = PortKind::Clock;
  shapes = draw(view);
  const auto port = layout::port_picker_layout_with_density(kW, kH, 2);
  size_t next = base + 2;
  for (size_t i = 0; i < 4; ++i) {
    // The top item has the highest kind: i = 0 reads 3 and i = 3 reads 0.
    const auto kind = static_cast<PortKind>(3 - i);
    SCOPED_TRACE(i);
    Rgba expected = with_alpha(port_kind_color(kind), 0.82f);
    if (kind == PortKind::Clock) expected = lighten(expected, 0.084f);
    expect_rect(shapes[next].rect, port.items[i], "port item");
    expect_color(shapes[next].color, expected, "port item");
    expect_color(shapes[next + 1].color, grid::rgb8(27, 38, 49, 1), "glyph backing");
    // An item is its button, the glyph backing and the dots, so the step to the next one varies
    // with the kind.
    next += 2 + static_cast<size_t>(count_glyph_dots(kind));
  }
  EXPECT_EQ(shapes.size(), next);
}

TEST(ToolboxDrawTest, ResetBoardProgressOnlyWhileHeldOnResetBoard) {
  const auto menu = layout::settings_menu_layout_with_density(kW, kH, 2);
  ToolboxView view = paint_view();
  view.settings_open = true;
  view.settings_hover = SettingsItem::ImportJson;
  const size_t menu_shapes = draw(view).size();
  auto shapes = draw(view);
  // With no hold in progress the menu's items end the frame, so the first is found by counting
  // back from its size.
  const size_t items = menu_shapes - kSettingsItemCount;
  expect_color(shapes[items].color, lighten(grid::rgb8(10, 132, 255, 0.82f), 0.14f), "hovered import");
  expect_color(shapes[items + 1].color, grid::rgb8(37, 174, 96, 0.82f), "export");
  expect_color(shapes[items + 2].color, grid::rgb8(255, 59, 48, 0.82f), "reset");
  expect_color(shapes[items + 3].color, grid::rgb8(85, 97, 109, 0.82f), "fit board");
  expect_color(shapes[items + 4].color, grid::rgb8(108, 92, 231, 0.82f), "speed");

  // The progress bar needs both a progress above 0 and ResetBoard as the held item. The hover
  // stays on ImportJson throughout, so it plays no part.
  const struct {
    float progress;
    SettingsItem item;
    bool bar;
  } cases[] = {
      {0.5f, SettingsItem::ResetBoard, true},
      {0.5f, SettingsItem::ImportJson, false},
      {0.5f, SettingsItem::None, false},
      {0.0f, SettingsItem::ResetBoard, false},
  };
  for (const auto& c : cases) {
    view.reset_hold_progress = c.progress;
    view.reset_hold_item = c.item;
    EXPECT_EQ(draw(view).size(), menu_shapes + (c.bar ? 1 : 0))
        << c.progress << " on item " << static_cast<int>(c.item);
  }

  view.reset_hold_item = SettingsItem::ResetBoard;
  view.reset_hold_progress = 0.5f;
  const Rect& reset = menu.items[2];
  shapes = draw(view);
  // The bar lies 3 pixels inside the item, which spans x 443 to 699. Half of the inner 250 is 125,
  // so it runs from 446 to 571.
  expect_rect(shapes.back().rect, {reset.x0 + 3, reset.y0 + 3, reset.x0 + 3 + 0.5f * (reset.width() - 6), reset.y1 - 3},
              "half progress");
  expect_color(shapes.back().color, {1, 1, 1, 0.36f}, "progress");
  // Taking the inset of 3 off the radius as well, 19.36 - 3 = 16.36, keeps the bar's corners
  // parallel to the item's.
  EXPECT_EQ(shapes.back().params, rounded_box_params(shapes.back().rect, kRadius - 3));
  // Progress above 1 is cut to 1, so the bar ends at 696, 3 pixels before the item's edge.
  view.reset_hold_progress = 1.7f;
  EXPECT_NEAR(draw(view).back().rect.x1, reset.x1 - 3, 2e-3f);
}

}  // namespace
}  // namespace sim_render::toolbox::mesh
