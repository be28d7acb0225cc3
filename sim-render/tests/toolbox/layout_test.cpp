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
  // total width 1137.04. The Blocks button (slot 9) stands beside settings.
  const ToolboxLayout l = toolbox_layout_with_density(2000, 1000, 2);
  expect_rect_near(l.bar, {431, 836, 1568.04f, 980}, "bar");
  const float slot_x[kSlotCount] = {462.68f,  562.68f,  792.96f,  899.24f,  1005.52f,
                                    1111.80f, 1218.08f, 1348.36f, 1448.36f, 662.68f};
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
  // u = 12; natural widths 2 x 88 + 24 + 12 = 212 and 3 x 88 + 24 + 24 = 312; height
  // 112 centred on y 908.
  const ButtonPairLayout history = history_layout_with_density(2000, 1000, 2);
  expect_rect_near(history.panel, {1580.04f, 852, 1792.04f, 964}, "history panel");
  expect_rect_near(history.items[0], {1592.04f, 864, 1680.04f, 952}, "undo");
  expect_rect_near(history.items[1], {1692.04f, 864, 1780.04f, 952}, "redo");

  const SelectionActionLayout selection = selection_action_layout_with_density(2000, 1000, 2);
  expect_rect_near(selection.panel, {107, 852, 419, 964}, "selection panel");
  expect_rect_near(selection.items[0], {119, 864, 207, 952}, "duplicate");
  expect_rect_near(selection.items[1], {219, 864, 307, 952}, "delete");
  expect_rect_near(selection.items[2], {319, 864, 407, 952}, "save as block");
}

TEST(ToolboxLayoutTest, SidePanelsShrinkWhenSpaceRunsOut) {
  // Bar 1137.04 wide in a 1400 window: (1400 - 1137.04 - 32) / 2 = 115.48 is available,
  // k = 115.48 / 212, buttons clamp(k 88, 28, 88) = 47.93, gap clamp(k 12, 4, 12) = 6.54.
  const ButtonPairLayout history = history_layout_with_density(1400, 1000, 2);
  const float k = 115.48f / 212.0f;
  const float button = k * 88;
  const float gap = k * 12;
  EXPECT_NEAR(history.items[0].width(), button, 1e-3f);
  EXPECT_NEAR(history.items[1].x0 - history.items[0].x1, gap, 1e-3f);
  EXPECT_NEAR(history.panel.width(), 2 * button + 24 + gap, 1e-3f);
  EXPECT_NEAR(history.panel.height(), 24 + button, 1e-3f);
  EXPECT_NEAR(history.panel.center_y(), 908, 1e-3f);

  // Far too narrow even to stand above the bar: buttons stop at 28 pixels and the gap at
  // 4; the selection panel keeps 4 pixels from the left edge.
  const SelectionActionLayout tiny = selection_action_layout_with_density(300, 1000, 2);
  EXPECT_EQ(tiny.items[0].width(), 28.0f);
  EXPECT_EQ(tiny.items[1].x0 - tiny.items[0].x1, 4.0f);
  EXPECT_EQ(tiny.panel.x0, 4.0f);
  EXPECT_EQ(tiny.panel.center_y(), 908.0f);
}

bool overlap(const Rect& a, const Rect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

TEST(ToolboxLayoutTest, SidePanelsNeverCoverTheBarOrEachOther) {
  struct WindowCase {
    float width, height, density;
    bool beside;  // both panels beside the bar, else both above it
  };
  for (const WindowCase c :
       {WindowCase{1280, 720, 1, true}, WindowCase{1366, 768, 1, true}, WindowCase{2560, 1440, 2, true},
        WindowCase{1024, 576, 1, true}, WindowCase{960, 540, 1, true}, WindowCase{800, 450, 1, false},
        WindowCase{1600, 900, 2, true}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.density);
    const ToolboxLayout bar = toolbox_layout_with_density(c.width, c.height, c.density);
    const ButtonPairLayout history = history_layout_with_density(c.width, c.height, c.density);
    const SelectionActionLayout selection = selection_action_layout_with_density(c.width, c.height, c.density);
    EXPECT_LE(bar.slots[kRunStopSlot].x1, bar.bar.x1) << "every slot on the bar";
    EXPECT_FALSE(overlap(history.panel, bar.bar));
    EXPECT_FALSE(overlap(selection.panel, bar.bar));
    EXPECT_FALSE(overlap(history.panel, selection.panel));
    for (const Rect& panel : {history.panel, selection.panel}) {
      EXPECT_GE(panel.x0, 0.0f);
      EXPECT_LE(panel.x1, c.width);
      EXPECT_EQ(panel.y1 <= bar.bar.y0, !c.beside) << "above the bar";
    }
    for (const Rect& button : selection.items) EXPECT_GE(button.width(), 28.0f);
    if (!c.beside) {
      // Above the bar there is room for full-size buttons, at the bar's ends.
      EXPECT_NEAR(selection.items[0].width(), toolbox_tool_size_with_density(c.height, c.density), 1e-3f);
      EXPECT_EQ(selection.panel.x0, bar.bar.x0);
      EXPECT_EQ(history.panel.x1, bar.bar.x1);
    }
  }
}

TEST(ToolboxLayoutTest, PickersStackAboveTheirAnchorSlot) {
  // Mode picker over slot 0 (x 462.68..550.68): item 88, panel 112 wide, bottom 824.
  const PickerLayout mode = mode_picker_layout_with_density(2000, 1000, 2);
  expect_rect_near(mode.panel, {451, 424, 563, 824}, "mode panel");
  for (size_t i = 0; i < 4; ++i) {
    const float y = 436 + 96.0f * static_cast<float>(i);
    expect_rect_near(mode.items[i], {463, y, 551, y + 88}, "mode item");
  }

  const ButtonPairLayout metal = metal_picker_layout_with_density(2000, 1000, 2);
  // Over slot 2 (x 792.96..880.96, centre 836.96): left rnd(780.96) = 781.
  expect_rect_near(metal.panel, {781, 616, 893, 824}, "metal panel");
  expect_rect_near(metal.items[0], {793, 628, 881, 716}, "metal item");
  expect_rect_near(metal.items[1], {793, 724, 881, 812}, "bridge item");

  const PickerLayout port = port_picker_layout_with_density(2000, 1000, 2);
  // Over slot 6 (centre 1262.08): left rnd(1206.08) = 1206.
  expect_rect_near(port.panel, {1206, 424, 1318, 824}, "port panel");
  expect_rect_near(port.items[3], {1218, 724, 1306, 812}, "bottom port item");
}

TEST(ToolboxLayoutTest, PickerPanelStaysInsideTheWindow) {
  // In a narrow window the mode picker's left edge is clamped to the edge margin and
  // its top never rises above it.
  const PickerLayout mode = mode_picker_layout_with_density(500, 300, 2);
  EXPECT_GE(mode.panel.x0, 4.0f);
  EXPECT_EQ(mode.panel.y0, 4.0f);
}

TEST(ToolboxLayoutTest, SettingsMenuAboveTheBarsLeftEnd) {
  // Item height max(88, rnd(88)); width clamp(0.3 x 1137.04, 200, 280) = 280; five
  // items 8 apart inside a margin of 12: 824 - (5 x 88 + 24 + 4 x 8) = 328.
  const SettingsMenuLayout menu = settings_menu_layout_with_density(2000, 1000, 2);
  expect_rect_near(menu.panel, {431, 328, 711, 824}, "menu panel");
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const float y = 340 + 96.0f * static_cast<float>(i);
    expect_rect_near(menu.items[i], {443, y, 699, y + 88}, "menu item");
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
