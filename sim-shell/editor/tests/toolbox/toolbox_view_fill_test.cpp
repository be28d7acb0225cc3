/*
 * Checks how toolbox_view turns a ToolboxState and the shell's ToolboxViewInputs into the view's
 * values. One test sets many fields to distinct values and expects them back, then clears two
 * optionals to see their fallbacks. The other walks a table of tool, bridge, touch and picker
 * combinations to pin down when touch input brings up a tooltip that the state itself did not ask
 * for.
 */
#include "sim_shell/toolbox/toolbox_view_fill.h"

#include <gtest/gtest.h>

namespace sim_shell::toolbox {
namespace {

TEST(ToolboxViewFillTest, CopiesStateAndShellInputs) {
  ToolboxState s;
  s.highlight = 2.5f;
  s.tool = ToolKind::Via;
  s.mode = EditorMode::Erase;
  s.port_kind = PortKind::Clock;
  s.metal_bridge = true;
  s.hovered = ToolboxHit::of(ToolboxHitKind::RunStop);
  s.tooltip = ToolboxHit::tool_item(ToolKind::SiliconN);
  s.mode_picker_open = true;
  s.mode_picker_hover = ModePickerItem::Select;
  s.metal_picker_hover = MetalPickerItem::MetalBridge;
  s.port_picker_hover = PortPickerItem::Output;
  s.settings_open = true;
  s.settings_hover = SettingsItem::ExportJson;
  s.history_hover = HistoryButton::Redo;
  s.selection_hover = SelectionButton::Delete;
  // An engaged hold is what makes reset_hold_item ResetBoard below; the progress is a separate
  // field and is expected back unchanged.
  s.reset_hold = ResetHold{};
  s.reset_hold_progress = 0.25f;

  ToolboxViewInputs in;
  in.opacity = 0.5f;
  in.density = 3;
  in.running = true;
  in.paused = true;
  in.can_redo = true;
  in.selection_actions_shown = true;
  in.duplicating = true;

  const auto v = toolbox_view(s, in);
  EXPECT_EQ(v.highlight, 2.5f);
  EXPECT_EQ(v.opacity, 0.5f);
  EXPECT_EQ(v.slide_offset, 0.0f);
  EXPECT_EQ(v.reset_hold_progress, 0.25f);
  EXPECT_EQ(v.reset_hold_item, SettingsItem::ResetBoard);
  EXPECT_EQ(v.density, 3.0f);
  EXPECT_EQ(v.hovered, s.hovered);
  EXPECT_EQ(v.tooltip, s.tooltip);
  EXPECT_EQ(v.port_kind, PortKind::Clock);
  EXPECT_EQ(v.mode_picker_hover, ModePickerItem::Select);
  EXPECT_EQ(v.metal_picker_hover, MetalPickerItem::MetalBridge);
  EXPECT_EQ(v.port_picker_hover, PortPickerItem::Output);
  EXPECT_EQ(v.settings_hover, SettingsItem::ExportJson);
  EXPECT_EQ(v.history_hover, HistoryButton::Redo);
  EXPECT_EQ(v.selection_hover, SelectionButton::Delete);
  EXPECT_TRUE(v.tool_selected);
  EXPECT_EQ(v.tool, ToolKind::Via);
  EXPECT_EQ(v.mode, EditorMode::Erase);
  EXPECT_TRUE(v.metal_bridge && v.mode_picker_open && v.settings_open);
  // These two flags were left unset while the other open flags were set, so a view that mixes up
  // the pickers fails here.
  EXPECT_FALSE(v.metal_picker_open || v.port_picker_open);
  EXPECT_TRUE(v.running && v.paused && v.can_redo && v.selection_actions_shown && v.duplicating);
  EXPECT_FALSE(v.can_undo);

  // Only the two optionals change, so the differences below come from their absence: no tool means
  // tool_selected is false, and no hold means the item is None.
  s.tool.reset();
  s.reset_hold.reset();
  const auto no_tool = toolbox_view(s, in);
  EXPECT_FALSE(no_tool.tool_selected);
  EXPECT_EQ(no_tool.reset_hold_item, SettingsItem::None);
}

// The tool's own item is expected only with touch input, the metal picker closed, and either Port
// or Metal with the bridge on.
TEST(ToolboxViewFillTest, TouchShowsTheTooltipOfPortAndMetalBridge) {
  const struct {
    ToolKind tool;
    bool bridge;
    bool touch;
    bool picker_open;
    bool shown;
  } cases[] = {
      {ToolKind::Port, false, true, false, true},   {ToolKind::Metal, true, true, false, true},
      {ToolKind::Metal, false, true, false, false}, {ToolKind::Via, false, true, false, false},
      {ToolKind::Port, false, false, false, false}, {ToolKind::Port, false, true, true, false},
  };
  for (const auto& c : cases) {
    ToolboxState s;
    s.tool = c.tool;
    s.metal_bridge = c.bridge;
    // The last row opens the metal picker while Port is selected and expects no tooltip, so an
    // open picker suppresses it for Port too.
    s.metal_picker_open = c.picker_open;
    ToolboxViewInputs in;
    in.touch_input = c.touch;
    const auto v = toolbox_view(s, in);
    EXPECT_EQ(v.tooltip, c.shown ? ToolboxHit::tool_item(c.tool) : ToolboxHit::none())
        << "tool " << int(c.tool) << " touch " << c.touch << " picker " << c.picker_open;
  }
  // A tooltip already due keeps its item.
  ToolboxState s;
  // Without the Settings tooltip this state equals the table's first row, which yields the Port
  // item.
  s.tool = ToolKind::Port;
  s.tooltip = ToolboxHit::of(ToolboxHitKind::Settings);
  ToolboxViewInputs in;
  in.touch_input = true;
  EXPECT_EQ(toolbox_view(s, in).tooltip, ToolboxHit::of(ToolboxHitKind::Settings));
}

}  // namespace
}  // namespace sim_shell::toolbox
