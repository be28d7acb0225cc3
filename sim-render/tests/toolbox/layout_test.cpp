#include "sim_render/toolbox/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sim_render::toolbox::layout {
namespace {

void expect_rect_near(const Rect& actual, const Rect& expected, const char* what) {
  EXPECT_NEAR(actual.x0, expected.x0, 2e-3f) << what;
  EXPECT_NEAR(actual.y0, expected.y0, 2e-3f) << what;
  EXPECT_NEAR(actual.x1, expected.x1, 2e-3f) << what;
  EXPECT_NEAR(actual.y1, expected.y1, 2e-3f) << what;
}

TEST(ToolboxLayoutTest, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(rnd(2.5f), 3.0f);
  EXPECT_EQ(rnd(-2.5f), -3.0f);
  EXPECT_EQ(rnd(2.49f), 2.0f);
  EXPECT_EQ(rnd(-0.5f), -1.0f);
}

struct MetricCase {
  float density;
  float height;
  float s, b, a, bottom, e;
};

TEST(ToolboxLayoutTest, MetricsFollowDensityAndLogicalHeight) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const MetricCase cases[] = {
      // L = 500: s = rnd(2 x 44), b = rnd(2 x 72), a = rnd(2 x 6).
      {2.0f, 1000.0f, 88, 144, 12, 20, 4},
      // L = 1000: s and b at their upper clamps.
      {1.0f, 1000.0f, 60, 108, 9, 14, 2},
      // Densities are clamped to 1..4; non-finite ones count as 1.
      {0.5f, 1000.0f, 60, 108, 9, 14, 2},
      {nan, 1000.0f, 60, 108, 9, 14, 2},
      {inf, 1000.0f, 60, 108, 9, 14, 2},
      {10.0f, 1000.0f, 176, 288, 24, 40, 8},
      // A tiny window: L is at least 1 and every metric sits at its lower clamp.
      {1.0f, 0.0f, 44, 72, 6, 10, 2},
      // L = 700: s / d / 0.62 = 96.77 decides b; at L = 800, 0.13 L = 104 does.
      {1.0f, 700.0f, 60, 97, 8, 10, 2},
      {1.0f, 800.0f, 60, 104, 8, 11, 2},
  };
  for (const MetricCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "density " << c.density << " height " << c.height);
    EXPECT_EQ(toolbox_tool_size_with_density(c.height, c.density), c.s);
    EXPECT_EQ(toolbox_bar_height_with_density(c.height, c.density), c.b);
    EXPECT_EQ(toolbox_action_gap_with_density(c.height, c.density), c.a);
    EXPECT_EQ(toolbox_bottom_margin_with_density(c.height, c.density), c.bottom);
    EXPECT_EQ(toolbox_edge_margin_with_density(c.density), c.e);
  }
}

TEST(ToolboxLayoutTest, BarAndSlotsAtDensityTwo) {
  // s 88, b 144, a 12, bottom margin 20; p = 31.68, A = 5.64, g = 18.28, S = 42.28,
  // total width 1037.04.
  const ToolboxLayout l = toolbox_layout_with_density(2000, 1000, 2);
  expect_rect_near(l.bar, {481, 836, 1518.04f, 980}, "bar");
  const float slot_x[kSlotCount] = {512.68f,  612.68f,  742.96f,  849.24f, 955.52f,
                                    1061.80f, 1168.08f, 1298.36f, 1398.36f};
  for (size_t i = 0; i < kSlotCount; ++i) {
    SCOPED_TRACE(i);
    expect_rect_near(l.slots[i], {slot_x[i], 864, slot_x[i] + 88, 952}, "slot");
  }
  // The last slot ends one end inset before the bar's right edge.
  EXPECT_NEAR(l.bar.x1 - l.slots[kRunStopSlot].x1, 0.22f * 144, 1e-3f);
}

TEST(ToolboxLayoutTest, NarrowWindowKeepsLeftEdgeAndCutsRightEdge) {
  const ToolboxLayout l = toolbox_layout_with_density(500, 1000, 2);
  EXPECT_EQ(l.bar.x0, 4.0f);
  EXPECT_EQ(l.bar.x1, 496.0f);
  EXPECT_NEAR(l.slots[kModeSlot].x0, 4 + 31.68f, 1e-3f);
}

TEST(ToolboxLayoutTest, SidePanelsBesideTheBar) {
  // u = 12; natural width 2 x 88 + 24 + 12 = 212; height 112 centred on y 908.
  const ButtonPairLayout history = history_layout_with_density(2000, 1000, 2);
  expect_rect_near(history.panel, {1530.04f, 852, 1742.04f, 964}, "history panel");
  expect_rect_near(history.items[0], {1542.04f, 864, 1630.04f, 952}, "undo");
  expect_rect_near(history.items[1], {1642.04f, 864, 1730.04f, 952}, "redo");

  const ButtonPairLayout selection = selection_action_layout_with_density(2000, 1000, 2);
  expect_rect_near(selection.panel, {257, 852, 469, 964}, "selection panel");
  expect_rect_near(selection.items[0], {269, 864, 357, 952}, "duplicate");
  expect_rect_near(selection.items[1], {369, 864, 457, 952}, "delete");
}

TEST(ToolboxLayoutTest, SidePanelsShrinkWhenSpaceRunsOut) {
  // Bar 1037.04 wide in a 1400 window: (1400 - 1037.04 - 32) / 2 = 165.48 is available,
  // k = 165.48 / 212, buttons clamp(k 88, 28, 88) = 68.69, gap clamp(k 12, 4, 12) = 9.37.
  const ButtonPairLayout history = history_layout_with_density(1400, 1000, 2);
  const float k = 165.48f / 212.0f;
  const float button = k * 88;
  const float gap = k * 12;
  EXPECT_NEAR(history.items[0].width(), button, 1e-3f);
  EXPECT_NEAR(history.items[1].x0 - history.items[0].x1, gap, 1e-3f);
  EXPECT_NEAR(history.panel.width(), 2 * button + 24 + gap, 1e-3f);
  EXPECT_NEAR(history.panel.height(), 24 + button, 1e-3f);
  EXPECT_NEAR(history.panel.center_y(), 908, 1e-3f);

  // Far too narrow: buttons stop at 28 pixels and the gap at 4; the history panel keeps
  // 4 pixels from the right edge, the selection panel 4 from the left.
  const ButtonPairLayout tiny = history_layout_with_density(300, 1000, 2);
  EXPECT_EQ(tiny.items[0].width(), 28.0f);
  EXPECT_EQ(tiny.items[1].x0 - tiny.items[0].x1, 4.0f);
  EXPECT_EQ(tiny.panel.x0, 300 - 84 - 4.0f);
  EXPECT_EQ(selection_action_layout_with_density(300, 1000, 2).panel.x0, 4.0f);
}

TEST(ToolboxLayoutTest, PickersStackAboveTheirAnchorSlot) {
  // Mode picker over slot 0 (x 512.68..600.68): item 88, panel 112 wide, bottom 824.
  const PickerLayout mode = mode_picker_layout_with_density(2000, 1000, 2);
  expect_rect_near(mode.panel, {501, 424, 613, 824}, "mode panel");
  for (size_t i = 0; i < 4; ++i) {
    const float y = 436 + 96.0f * static_cast<float>(i);
    expect_rect_near(mode.items[i], {513, y, 601, y + 88}, "mode item");
  }

  const ButtonPairLayout metal = metal_picker_layout_with_density(2000, 1000, 2);
  // Over slot 2 (x 742.96..830.96, centre 786.96): left rnd(730.96) = 731.
  expect_rect_near(metal.panel, {731, 616, 843, 824}, "metal panel");
  expect_rect_near(metal.items[0], {743, 628, 831, 716}, "metal item");
  expect_rect_near(metal.items[1], {743, 724, 831, 812}, "bridge item");

  const PickerLayout port = port_picker_layout_with_density(2000, 1000, 2);
  // Over slot 6 (centre 1212.08): left rnd(1156.08) = 1156.
  expect_rect_near(port.panel, {1156, 424, 1268, 824}, "port panel");
  expect_rect_near(port.items[3], {1168, 724, 1256, 812}, "bottom port item");
}

TEST(ToolboxLayoutTest, PickerPanelStaysInsideTheWindow) {
  // In a narrow window the mode picker's left edge is clamped to the edge margin and
  // its top never rises above it.
  const PickerLayout mode = mode_picker_layout_with_density(500, 300, 2);
  EXPECT_GE(mode.panel.x0, 4.0f);
  EXPECT_EQ(mode.panel.y0, 4.0f);
}

TEST(ToolboxLayoutTest, SettingsMenuAboveTheBarsLeftEnd) {
  // Item height max(88, rnd(88)); width clamp(0.3 x 1037.04, 200, 280) = 280; five
  // items 8 apart inside a margin of 12: 824 - (5 x 88 + 24 + 4 x 8) = 328.
  const SettingsMenuLayout menu = settings_menu_layout_with_density(2000, 1000, 2);
  expect_rect_near(menu.panel, {481, 328, 761, 824}, "menu panel");
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const float y = 340 + 96.0f * static_cast<float>(i);
    expect_rect_near(menu.items[i], {493, y, 749, y + 88}, "menu item");
  }
}

TEST(ToolboxLayoutTest, TooltipCentredAboveTheBar) {
  ToolboxView view;
  EXPECT_FALSE(active_tooltip_origin_with_density(view, 2000, 1000, 2, 100, 20).has_value());

  // Band t = rnd(0.3 x 144) = 43 ending 8 pixels above the bar top (836).
  const Point expected{999.52f - 50, 785 + (43 - 20) / 2.0f};
  const auto check = [&](const ToolboxView& v, const char* what) {
    const auto origin = active_tooltip_origin_with_density(v, 2000, 1000, 2, 100, 20);
    ASSERT_TRUE(origin.has_value()) << what;
    EXPECT_NEAR(origin->x, expected.x, 2e-3f) << what;
    EXPECT_NEAR(origin->y, expected.y, 2e-3f) << what;
  };
  view.tooltip = ToolboxHit::of(ToolboxHitKind::Pause);
  check(view, "bar tooltip");
  view = {};
  view.history_hover = HistoryButton::Redo;
  check(view, "history hover");
  view = {};
  view.selection_hover = SelectionButton::Delete;
  check(view, "selection hover");
}

}  // namespace
}  // namespace sim_render::toolbox::layout
