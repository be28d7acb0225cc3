/*
 * Pins the exact strings tooltip_text derives from a ToolboxView, shortcut part included. The
 * first test walks a table in which every row owns a separate view, so rows cannot affect one
 * another. The second keeps changing one view, so each expectation there depends on all the
 * assignments above it and the steps cannot be reordered freely.
 */
#include "sim_render/toolbox/tooltip.h"

#include <gtest/gtest.h>

namespace sim_render::toolbox::tooltip {
namespace {

// Fields other than the hit keep their defaults, so a row built from this alone also fixes the
// default-state text: a Metal hit without metal_bridge reads "Metal (Shortcut: 1)".
ToolboxView bar_tooltip(ToolboxHit hit) {
  ToolboxView view;
  view.tooltip = hit;
  return view;
}

TEST(TooltipTextTest, BarItems) {
  struct Case {
    ToolboxView view;
    const char* expected;
  };
  // The tweak runs after the hit is set and before the view is returned, so it may override any
  // field. It is generic because every lambda passed in has its own type.
  const auto with = [](ToolboxHit hit, auto&& tweak) {
    ToolboxView view = bar_tooltip(hit);
    tweak(view);
    return view;
  };
  const auto mode = [&](EditorMode m) {
    return with(ToolboxHit::of(ToolboxHitKind::ModeButton), [m](ToolboxView& v) { v.mode = m; });
  };
  // The hit is the same for each port kind; only view.port_kind changes the name, while the key
  // stays 5.
  const auto port = [&](PortKind k) {
    return with(ToolboxHit::tool_item(ToolKind::Port), [k](ToolboxView& v) { v.port_kind = k; });
  };
  const auto none = [](ToolboxView&) {};
  // The row casting 9 to ToolKind expects the bare fallback "Tool", with no shortcut part.
  const Case cases[] = {
      {mode(EditorMode::Paint), "Paint Mode (Shortcut: B)"},
      {mode(EditorMode::Erase), "Erase Mode (Shortcut: E)"},
      {mode(EditorMode::Select), "Select Mode (Shortcut: V)"},
      // No key selects Interact mode: no shortcut part.
      {mode(EditorMode::Interact), "Interact Mode"},
      {bar_tooltip(ToolboxHit::of(ToolboxHitKind::Settings)), "Settings"},
      {bar_tooltip(ToolboxHit::of(ToolboxHitKind::Blocks)), "Blocks (Shortcut: Ctrl+Shift+B)"},
      {bar_tooltip(ToolboxHit::tool_item(ToolKind::Metal)), "Metal (Shortcut: 1)"},
      {with(ToolboxHit::tool_item(ToolKind::Metal), [](ToolboxView& v) { v.metal_bridge = true; }),
       "Metal Bridge (Shortcut: 1)"},
      {bar_tooltip(ToolboxHit::tool_item(ToolKind::SiliconN)), "N Silicon (Shortcut: 2)"},
      {bar_tooltip(ToolboxHit::tool_item(ToolKind::SiliconP)), "P Silicon (Shortcut: 3)"},
      {bar_tooltip(ToolboxHit::tool_item(ToolKind::Via)), "Via (Shortcut: 4)"},
      {port(PortKind::Input), "Input Port (Shortcut: 5)"},
      {port(PortKind::Output), "Output Port (Shortcut: 5)"},
      {port(PortKind::Clock), "Clock Port (Shortcut: 5)"},
      {port(PortKind::PowerHigh), "VCC Port (Shortcut: 5)"},
      {bar_tooltip({ToolboxHitKind::Tool, static_cast<ToolKind>(9)}), "Tool"},
      {with(ToolboxHit::of(ToolboxHitKind::Pause), none), "Pause (Shortcut: P)"},
      // Paused without running is not a resumable state.
      {with(ToolboxHit::of(ToolboxHitKind::Pause), [](ToolboxView& v) { v.paused = true; }), "Pause (Shortcut: P)"},
      {with(ToolboxHit::of(ToolboxHitKind::Pause),
            [](ToolboxView& v) {
              v.running = true;
              v.paused = true;
            }),
       "Resume (Shortcut: P)"},
      {with(ToolboxHit::of(ToolboxHitKind::RunStop), none), "Run Simulation (Shortcut: R)"},
      {with(ToolboxHit::of(ToolboxHitKind::RunStop), [](ToolboxView& v) { v.running = true; }),
       "Stop Simulation (Shortcut: R)"},
  };
  // EXPECT_EQ does not stop the loop, so one run reports every mismatching row.
  for (const Case& c : cases) EXPECT_EQ(tooltip_text(c.view), c.expected);
}

TEST(TooltipTextTest, SidePanelsAndPrecedence) {
  ToolboxView view;
  EXPECT_EQ(tooltip_text(view), "");

  view.selection_hover = SelectionButton::Delete;
  EXPECT_EQ(tooltip_text(view), "Delete (Shortcut: Del)");
  // The same button and key now cancel. The flag stays set below, showing that it leaves the
  // Duplicate button's text alone.
  view.duplicating = true;
  EXPECT_EQ(tooltip_text(view), "Cancel Duplicate (Shortcut: Del)");
  view.selection_hover = SelectionButton::Duplicate;
  EXPECT_EQ(tooltip_text(view), "Duplicate (Shortcut: Ctrl+D)");

  // History wins over the selection actions, the bar over both.
  view.history_hover = HistoryButton::Undo;
  // selection_hover is still Duplicate here; clearing it would leave the precedence untested.
  EXPECT_EQ(tooltip_text(view), "Undo (Shortcut: Ctrl+Z)");
  view.history_hover = HistoryButton::Redo;
  EXPECT_EQ(tooltip_text(view), "Redo (Shortcut: Ctrl+Y)");
  // Both side-panel hovers remain set, so the bar's hit has to beat Redo and Duplicate together.
  view.tooltip = ToolboxHit::tool_item(ToolKind::Via);
  EXPECT_EQ(tooltip_text(view), "Via (Shortcut: 4)");
}

}  // namespace
}  // namespace sim_render::toolbox::tooltip
