#include "sim_render/toolbox/tooltip.h"

#include <string_view>

namespace sim_render::toolbox::tooltip {
namespace {

struct NameAndKey {
  std::string_view name;
  std::string_view key;  // empty: the item has no shortcut
};

NameAndKey mode_button(EditorMode mode) {
  switch (mode) {
    case EditorMode::Paint: return {"Paint Mode", "B"};
    case EditorMode::Erase: return {"Erase Mode", "E"};
    case EditorMode::Select: return {"Select Mode", "V"};
    case EditorMode::Interact:
      // No key selects Interact mode, so its tooltip names no shortcut rather than
      // advertising another mode's key.
      return {"Interact Mode", ""};
  }
  return {"Mode", ""};
}

std::string_view port_tool_name(PortKind kind) {
  switch (kind) {
    case PortKind::Input: return "Input Port";
    case PortKind::Output: return "Output Port";
    case PortKind::Clock: return "Clock Port";
    case PortKind::PowerHigh: return "VCC Port";
  }
  return "Port";
}

NameAndKey tool(const ToolboxView& view) {
  switch (view.tooltip.tool) {
    case ToolKind::Metal: return {view.metal_bridge ? "Metal Bridge" : "Metal", "1"};
    case ToolKind::SiliconN: return {"N Silicon", "2"};
    case ToolKind::SiliconP: return {"P Silicon", "3"};
    case ToolKind::Via: return {"Via", "4"};
    case ToolKind::Port: return {port_tool_name(view.port_kind), "5"};
  }
  return {"Tool", ""};
}

NameAndKey bar_item(const ToolboxView& view) {
  switch (view.tooltip.kind) {
    case ToolboxHitKind::ModeButton: return mode_button(view.mode);
    case ToolboxHitKind::Settings: return {"Settings", ""};
    case ToolboxHitKind::Tool: return tool(view);
    case ToolboxHitKind::Pause: return {view.running && view.paused ? "Resume" : "Pause", "P"};
    case ToolboxHitKind::RunStop: return {view.running ? "Stop Simulation" : "Run Simulation", "R"};
    case ToolboxHitKind::None: break;
  }
  return {"", ""};
}

NameAndKey due_item(const ToolboxView& view) {
  if (!view.tooltip.is_none()) return bar_item(view);
  switch (view.history_hover) {
    case HistoryButton::Undo: return {"Undo", "Ctrl+Z"};
    case HistoryButton::Redo: return {"Redo", "Ctrl+Y"};
    case HistoryButton::None: break;
  }
  switch (view.selection_hover) {
    case SelectionButton::Duplicate: return {"Duplicate", "Ctrl+D"};
    case SelectionButton::Delete: return {view.duplicating ? "Cancel Duplicate" : "Delete", "Del"};
    case SelectionButton::None: break;
  }
  return {"", ""};
}

}  // namespace

std::string tooltip_text(const ToolboxView& view) {
  const NameAndKey item = due_item(view);
  std::string text(item.name);
  if (!item.key.empty()) {
    text += " (Shortcut: ";
    text += item.key;
    text += ")";
  }
  return text;
}

}  // namespace sim_render::toolbox::tooltip
