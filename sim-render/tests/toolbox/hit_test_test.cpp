/*
 * Checks which toolbox item lies under a point. The tests ask the layout functions for rectangles
 * in a 2000 x 1000 window at density 2, derive probe points from them, and pass each point to the
 * hit test together with the layout it came from. The expectations therefore follow the layout
 * instead of fixed pixels. Probes fall on centres, on edges, in the gaps between items and just
 * outside the panels.
 */
#include "sim_render/toolbox/hit_test.h"

#include <gtest/gtest.h>

namespace sim_render::toolbox::hit_test {
namespace {

using layout::toolbox_layout_with_density;

constexpr float kW = 2000;
constexpr float kH = 1000;
constexpr float kDensity = 2;

TEST(ToolboxHitTest, EachSlotMapsToItsItem) {
  const ToolboxLayout l = toolbox_layout_with_density(kW, kH, kDensity);
  // Listed by slot index, which is not the order from left to right: Blocks is slot 9 but stands
  // beside settings, at x 662.68, before Metal at 792.96.
  const ToolboxHit expected[kSlotCount] = {
      ToolboxHit::of(ToolboxHitKind::ModeButton), ToolboxHit::of(ToolboxHitKind::Settings),
      ToolboxHit::tool_item(ToolKind::Metal),     ToolboxHit::tool_item(ToolKind::SiliconN),
      ToolboxHit::tool_item(ToolKind::SiliconP),  ToolboxHit::tool_item(ToolKind::Via),
      ToolboxHit::tool_item(ToolKind::Port),      ToolboxHit::of(ToolboxHitKind::Pause),
      ToolboxHit::of(ToolboxHitKind::RunStop),    ToolboxHit::of(ToolboxHitKind::Blocks),
  };
  for (size_t i = 0; i < kSlotCount; ++i) {
    SCOPED_TRACE(i);
    const Rect& slot = l.slots[i];
    const ToolboxHit centre = toolbox_hit_test(slot.center_x(), slot.center_y(), l);
    // Kind and tool are compared one by one here because the equality operator lets a differing
    // tool pass on a hit such as Pause.
    EXPECT_EQ(centre.kind, expected[i].kind);
    EXPECT_EQ(centre.tool, expected[i].tool);
    // Corners are inside.
    EXPECT_EQ(toolbox_hit_test(slot.x0, slot.y0, l), expected[i]);
    // The right and bottom edges belong to the slot as well, so its rectangle is closed on both
    // ends.
    EXPECT_EQ(toolbox_hit_test(slot.x1, slot.y1, l), expected[i]);
  }
}

TEST(ToolboxHitTest, GapsInsideTheBarAndPointsOutsideHitNothing) {
  const ToolboxLayout l = toolbox_layout_with_density(kW, kH, kDensity);
  // Slots are centred on the bar's height, y 908 here, so along this line x alone decides between
  // slot and gap.
  const float cy = l.bar.center_y();
  // The probes are worked out from neighbouring edges: slot 0 ends at 550.68 and slot 1 starts at
  // 562.68, which puts the first probe at 556.68. The one above a slot has y 837, on the bar but
  // over the slot's top of 864.
  const struct {
    const char* name;
    float x, y;
  } points[] = {
      {"between slots 0 and 1", (l.slots[0].x1 + l.slots[1].x0) / 2, cy},
      {"between two tools", (l.slots[3].x1 + l.slots[4].x0) / 2, cy},
      {"between settings and Blocks", (l.slots[kSettingsSlot].x1 + l.slots[kBlocksSlot].x0) / 2, cy},
      {"separator area", (l.slots[kBlocksSlot].x1 + l.slots[kFirstToolSlot].x0) / 2, cy},
      {"bar above a slot", l.slots[4].center_x(), l.bar.y0 + 1},
      {"bar end inset", l.bar.x0 + 1, cy},
      {"above the bar", l.slots[4].center_x(), l.bar.y0 - 1},
      {"left of the bar", l.bar.x0 - 1, cy},
  };
  for (const auto& p : points) {
    EXPECT_TRUE(toolbox_hit_test(p.x, p.y, l).is_none()) << p.name;
  }
}

TEST(ToolboxHitTest, ToolHitsCompareByTool) {
  // The tool named in a Pause hit does not count, so Via makes no difference here; between two
  // tool hits it does.
  EXPECT_EQ(ToolboxHit::of(ToolboxHitKind::Pause), (ToolboxHit{ToolboxHitKind::Pause, ToolKind::Via}));
  EXPECT_NE(ToolboxHit::tool_item(ToolKind::Metal), ToolboxHit::tool_item(ToolKind::Via));
  EXPECT_NE(ToolboxHit::tool_item(ToolKind::Metal), ToolboxHit::of(ToolboxHitKind::ModeButton));
}

TEST(ToolboxHitTest, ButtonPairPanels) {
  const ButtonPairLayout history = layout::history_layout_with_density(kW, kH, kDensity);
  const float cy = history.panel.center_y();
  EXPECT_EQ(history_hit_test(history.items[0].center_x(), cy, history), HistoryButton::Undo);
  // The right edge of the Redo button still hits it.
  EXPECT_EQ(history_hit_test(history.items[1].x1, cy, history), HistoryButton::Redo);
  // Inside the panel between the buttons, and in its inset.
  EXPECT_EQ(history_hit_test((history.items[0].x1 + history.items[1].x0) / 2, cy, history), HistoryButton::None);
  // The inset is 12 pixels wide: the panel starts at x 1580.04 and Undo at 1592.04, so 1581.04 is
  // on the panel but on no button.
  EXPECT_EQ(history_hit_test(history.panel.x0 + 1, cy, history), HistoryButton::None);
  EXPECT_EQ(history_hit_test(history.panel.x0 - 1, cy, history), HistoryButton::None);

  const SelectionActionLayout selection = layout::selection_action_layout_with_density(kW, kH, kDensity);
  // The history panel's cy serves here too, since both panels span y 852 to 964 in this window.
  EXPECT_EQ(selection_action_hit_test(selection.items[0].center_x(), cy, selection), SelectionButton::Duplicate);
  EXPECT_EQ(selection_action_hit_test(selection.items[1].center_x(), cy, selection), SelectionButton::Delete);
  EXPECT_EQ(selection_action_hit_test(selection.items[2].x1, cy, selection), SelectionButton::SaveBlock);
  EXPECT_EQ(selection_action_hit_test((selection.items[1].x1 + selection.items[2].x0) / 2, cy, selection),
            SelectionButton::None);

  const ButtonPairLayout metal = layout::metal_picker_layout_with_density(kW, kH, kDensity);
  // The metal picker stacks its items, so x stays at the panel's centre and y picks the item.
  const float mx = metal.panel.center_x();
  EXPECT_EQ(metal_picker_hit_test(mx, metal.items[0].center_y(), metal), MetalPickerItem::Metal);
  EXPECT_EQ(metal_picker_hit_test(mx, metal.items[1].center_y(), metal), MetalPickerItem::MetalBridge);
  EXPECT_EQ(metal_picker_hit_test(mx, metal.panel.y1 + 1, metal), MetalPickerItem::None);
}

TEST(ToolboxHitTest, PickersAndSettingsMenu) {
  const PickerLayout mode = layout::mode_picker_layout_with_density(kW, kH, kDensity);
  const float mx = mode.panel.center_x();
  // Ties the enum to the layout: the values 0 to 3 of ModePickerItem have to follow the items from
  // top to bottom.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(mode_picker_hit_test(mx, mode.items[static_cast<size_t>(i)].center_y(), mode),
              static_cast<ModePickerItem>(i));
  }
  // Item 0 ends at y 524 and item 1 starts at 532, so this probe at 528 is in the gap.
  EXPECT_EQ(mode_picker_hit_test(mx, (mode.items[0].y1 + mode.items[1].y0) / 2, mode), ModePickerItem::None);
  EXPECT_EQ(mode_picker_hit_test(mx, mode.panel.y0 - 1, mode), ModePickerItem::None);

  // The port picker lists PowerHigh at the top down to Input next to the bar.
  const PickerLayout port = layout::port_picker_layout_with_density(kW, kH, kDensity);
  const float px = port.panel.center_x();
  // The drawing test in mesh_test.cpp expects the same order, written there as PortKind 3 - i.
  const PortPickerItem top_down[4] = {PortPickerItem::PowerHigh, PortPickerItem::Clock, PortPickerItem::Output,
                                      PortPickerItem::Input};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(port_picker_hit_test(px, port.items[i].center_y(), port), top_down[i]) << i;
  }
  EXPECT_EQ(port_picker_hit_test(px, port.panel.y1 + 1, port), PortPickerItem::None);

  const SettingsMenuLayout menu = layout::settings_menu_layout_with_density(kW, kH, kDensity);
  const float sx = menu.panel.center_x();
  EXPECT_EQ(settings_menu_hit_test(sx, menu.items[0].center_y(), menu), SettingsItem::ImportJson);
  // This probe and the next use a top and a bottom edge, which count as inside just as they do for
  // the bar's slots.
  EXPECT_EQ(settings_menu_hit_test(sx, menu.items[1].y0, menu), SettingsItem::ExportJson);
  EXPECT_EQ(settings_menu_hit_test(sx, menu.items[2].y1, menu), SettingsItem::ResetBoard);
  // Item 2 ends at y 620 and the next one starts at 628, so 622 is inside the panel but between
  // items.
  EXPECT_EQ(settings_menu_hit_test(sx, menu.items[2].y1 + 2, menu), SettingsItem::None);
  EXPECT_EQ(settings_menu_hit_test(menu.panel.x1 + 1, menu.items[0].center_y(), menu), SettingsItem::None);
}

}  // namespace
}  // namespace sim_render::toolbox::hit_test
