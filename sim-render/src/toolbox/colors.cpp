/*
 * Chooses base colours for editor modes, port kinds and tools. The port tool defers to
 * port_kind_color, so its button follows the chosen kind. Values outside the listed enumerators
 * fall past the switch to the inactive colour. The drawing code applies opacity and lightening to
 * these results afterwards, so neither belongs here.
 */
#include "sim_render/toolbox/colors.h"

namespace sim_render::toolbox {

Rgba mode_color(EditorMode mode) {
  switch (mode) {
    case EditorMode::Paint: return colors::kDuplicate;
    case EditorMode::Erase: return grid::rgb8(229, 57, 53, 1.0f);
    case EditorMode::Select: return colors::kBlue;
    case EditorMode::Interact: return grid::rgb8(94, 92, 230, 1.0f);
  }
  return colors::kInactive;
}

Rgba port_kind_color(PortKind kind) {
  switch (kind) {
    case PortKind::Input: return grid::rgb8(0, 200, 83, 1.0f);
    case PortKind::Output: return grid::rgb8(255, 143, 0, 1.0f);
    case PortKind::Clock: return grid::rgb8(124, 77, 255, 1.0f);
    case PortKind::PowerHigh: return grid::rgb8(255, 23, 68, 1.0f);
  }
  return colors::kInactive;
}

Rgba tool_color(ToolKind tool, PortKind port_kind) {
  switch (tool) {
    case ToolKind::Metal: return colors::kMetal;
    case ToolKind::SiliconN: return grid::rgb8(0, 222, 255, 1.0f);
    case ToolKind::SiliconP: return grid::rgb8(243, 0, 191, 1.0f);
    case ToolKind::Via: return grid::rgb8(127, 140, 141, 1.0f);
    case ToolKind::Port: return port_kind_color(port_kind);
  }
  return colors::kInactive;
}

}  // namespace sim_render::toolbox
