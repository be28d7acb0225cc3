/*
 * Builds the tooltip line for whatever the toolbox reports as hovered. tooltip_text asks due_item
 * for a name and a key; due_item looks at the bar item first, then the history buttons, then the
 * selection buttons, so the first hit in that order wins. Names follow the view's state, while
 * keys are looked up through key_of. Nothing is kept between calls, and with nothing hovered the
 * text is empty.
 */
#include "sim_render/toolbox/tooltip.h"

#include <optional>
#include <string_view>

#include "sim_vocabulary/shortcuts.h"

namespace sim_render::toolbox::tooltip {
namespace {

// Both views only borrow their characters, the names from string literals and the keys from
// shortcut_caption, so tooltip_text copies them into a string of its own.
struct NameAndKey {
  std::string_view name;
  std::string_view key;  // empty: the item has no shortcut
};

// The key is always the shortcut table's caption, so a tooltip names the key that acts.
std::string_view key_of(std::optional<ShortcutAction> action) { return action ? shortcut_caption(*action) : ""; }

NameAndKey mode_button(EditorMode mode) {
  // No key selects Interact mode, so its tooltip names no shortcut rather than
  // advertising another mode's key.
  const std::string_view key = key_of(mode_shortcut(mode));
  switch (mode) {
    case EditorMode::Paint: return {"Paint Mode", key};
    case EditorMode::Erase: return {"Erase Mode", key};
    case EditorMode::Select: return {"Select Mode", key};
    case EditorMode::Interact: return {"Interact Mode", key};
  }
  // Reached by a mode that no case names; the key looked up above is dropped.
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

// nullopt marks a tool that no case names, which tool() turns into a generic name without a key.
std::optional<std::string_view> tool_name(const ToolboxView& view) {
  switch (view.tooltip.tool) {
    case ToolKind::Metal: return view.metal_bridge ? "Metal Bridge" : "Metal";
    case ToolKind::SiliconN: return "N Silicon";
    case ToolKind::SiliconP: return "P Silicon";
    case ToolKind::Via: return "Via";
    case ToolKind::Port: return port_tool_name(view.port_kind);
  }
  return std::nullopt;
}

NameAndKey tool(const ToolboxView& view) {
  const std::optional<std::string_view> name = tool_name(view);
  // Returning here keeps an unnamed tool away from the shortcut lookup.
  if (!name) return {"Tool", ""};
  return {*name, key_of(tool_shortcut(view.tooltip.tool))};
}

NameAndKey bar_item(const ToolboxView& view) {
  switch (view.tooltip.kind) {
    case ToolboxHitKind::ModeButton: return mode_button(view.mode);
    case ToolboxHitKind::Settings: return {"Settings", ""};
    case ToolboxHitKind::Tool: return tool(view);
    case ToolboxHitKind::Pause:
      // Resume needs both flags: a stopped simulation whose paused flag is still set reads Pause.
      return {view.running && view.paused ? "Resume" : "Pause", key_of(ShortcutAction::PauseToggle)};
    case ToolboxHitKind::RunStop:
      return {view.running ? "Stop Simulation" : "Run Simulation", key_of(ShortcutAction::RunStop)};
    case ToolboxHitKind::Blocks: return {"Blocks", key_of(ShortcutAction::Blocks)};
    case ToolboxHitKind::None: break;
  }
  return {"", ""};
}

NameAndKey due_item(const ToolboxView& view) {
  // Once a bar item is due its answer is final, even an empty one; the hovers below are not
  // consulted.
  if (!view.tooltip.is_none()) return bar_item(view);
  switch (view.history_hover) {
    case HistoryButton::Undo: return {"Undo", key_of(ShortcutAction::Undo)};
    case HistoryButton::Redo: return {"Redo", key_of(ShortcutAction::Redo)};
    case HistoryButton::None: break;
  }
  switch (view.selection_hover) {
    case SelectionButton::Duplicate: return {"Duplicate", key_of(ShortcutAction::Duplicate)};
    // The Delete key also cancels a duplicate in progress, as this button does then.
    case SelectionButton::Delete:
      return {view.duplicating ? "Cancel Duplicate" : "Delete", key_of(ShortcutAction::Delete)};
    case SelectionButton::SaveBlock: return {"Save as block", key_of(ShortcutAction::SaveBlock)};
    case SelectionButton::None: break;
  }
  return {"", ""};
}

}  // namespace

std::string tooltip_text(const ToolboxView& view) {
  const NameAndKey item = due_item(view);
  std::string text(item.name);
  // An item named Undo with key K reads "Undo (Shortcut: K)"; Settings has no key and stays just
  // "Settings".
  if (!item.key.empty()) {
    text += " (Shortcut: ";
    text += item.key;
    text += ")";
  }
  return text;
}

}  // namespace sim_render::toolbox::tooltip
