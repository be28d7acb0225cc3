#pragma once

#include <cstddef>
#include <cstdint>

#include "sim_core/board/board.h"

// The editor's words: its tools, modes, bar items and picker items. Their numeric values
// are stored and compared by the renderer, input and the tutorial, so every value is fixed.
namespace sim_vocabulary::toolbox {

using sim_core::board::PortKind;

enum class ToolKind : uint8_t {
  Metal = 0,
  SiliconN = 1,
  SiliconP = 2,
  Via = 3,
  Port = 4,
};
inline constexpr int kToolCount = 5;

enum class EditorMode : uint8_t {
  Paint = 0,
  Erase = 1,
  Select = 2,
  Interact = 3,
};

// What a point on the bar lands on.
enum class ToolboxHitKind : uint8_t {
  ModeButton = 0,
  Settings = 1,
  Tool = 2,
  Pause = 3,
  RunStop = 4,
  None = 5,
  // The Blocks picker's button (added after None, so the older values stay).
  Blocks = 6,
};

// A bar item: its kind, and for Tool the tool it shows. Two hits are the same item when
// their kinds match and, for Tool, their tools too; the tool of other kinds is ignored.
struct ToolboxHit {
  ToolboxHitKind kind = ToolboxHitKind::None;
  ToolKind tool = ToolKind::Metal;

  static constexpr ToolboxHit none() { return {}; }
  static constexpr ToolboxHit of(ToolboxHitKind kind) { return {kind, ToolKind::Metal}; }
  static constexpr ToolboxHit tool_item(ToolKind tool) { return {ToolboxHitKind::Tool, tool}; }
  constexpr bool is_none() const { return kind == ToolboxHitKind::None; }

  friend constexpr bool operator==(const ToolboxHit& a, const ToolboxHit& b) {
    return a.kind == b.kind && (a.kind != ToolboxHitKind::Tool || a.tool == b.tool);
  }
};

// Items of the side panels, pickers and settings menu; each has its own "none".
enum class HistoryButton : uint8_t { Undo = 0, Redo = 1, None = 2 };
enum class SelectionButton : uint8_t { Duplicate = 0, Delete = 1, SaveBlock = 2, None = 3 };
inline constexpr size_t kSelectionButtonCount = static_cast<size_t>(SelectionButton::None);
enum class MetalPickerItem : uint8_t { Metal = 0, MetalBridge = 1, None = 2 };
// The mode picker's items are the editor modes.
enum class ModePickerItem : uint8_t { Paint = 0, Erase = 1, Select = 2, Interact = 3, None = 4 };
// The port picker's items are the port kinds (PowerHigh is drawn at the top).
enum class PortPickerItem : uint8_t { Input = 0, Output = 1, Clock = 2, PowerHigh = 3, None = 4 };
enum class SettingsItem : uint8_t {
  ImportJson = 0,
  ExportJson = 1,
  ResetBoard = 2,
  FitBoard = 3,
  RunSpeed = 4,
  None = 5
};
inline constexpr size_t kSettingsItemCount = 5;

constexpr ModePickerItem mode_picker_item(EditorMode mode) { return static_cast<ModePickerItem>(mode); }
// Only for an item other than None.
constexpr EditorMode editor_mode(ModePickerItem item) { return static_cast<EditorMode>(item); }
constexpr PortPickerItem port_picker_item(PortKind kind) { return static_cast<PortPickerItem>(kind); }
// Only for an item other than None.
constexpr PortKind port_kind(PortPickerItem item) { return static_cast<PortKind>(item); }

// The tool a press acts with.
enum class ActiveTool : uint8_t {
  EraseMetal = 0,
  EraseMetalBridge = 1,
  EraseSilicon = 2,  // parameter: silicon kind, 0 N, 1 P
  EraseVia = 3,
  ErasePort = 4,  // parameter: the port kind
  PaintMetal = 5,
  PaintMetalBridge = 6,
  PaintNSilicon = 7,
  PaintPSilicon = 8,
  PlaceVia = 9,  // Paint mode with Via, and with Port selected
  None = 10,
};

// An active tool with its parameter (0 where the tool has none).
struct ActiveToolChoice {
  ActiveTool tool = ActiveTool::None;
  uint8_t parameter = 0;
  friend constexpr bool operator==(const ActiveToolChoice&, const ActiveToolChoice&) = default;
};

}  // namespace sim_vocabulary::toolbox
