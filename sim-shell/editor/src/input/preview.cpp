/*
 * Converts the stroke being drawn into the view for the grid renderer, with the steps in the
 * caller's buffer and the tool code choosing what is painted or erased.
 */
#include "sim_shell/input/preview.h"

namespace sim_shell::input {

using sim_render::grid::EraseLayer;
using sim_render::grid::PreviewEntry;
using sim_render::grid::PreviewKind;
using sim_render::grid::PreviewView;

PreviewView preview_view(const StrokeEditor& editor, std::vector<PreviewEntry>& entries) {
  entries.clear();
  PreviewView view;
  view.valid = editor.valid;
  // Without a stroke the buffer stays empty and only the valid flag is passed on.
  if (!editor.stroke) return view;
  const PreviewStroke& stroke = *editor.stroke;
  entries.reserve(stroke.traces.size());
  for (const TraceStep& step : stroke.traces) entries.push_back(PreviewEntry{step.cell, step.connections});
  view.entries = entries;
  view.silicon_kind = stroke.tool_param;
  // Erase tools (codes 0..4) name the layer they remove; painting tools (5..9) name what
  // they draw, five codes further on.
  const auto code = static_cast<uint8_t>(stroke.tool);
  if (code < 5) {
    view.erase_layer = static_cast<EraseLayer>(code);
    view.kind = PreviewKind::Erase;
  } else if (stroke.tool != ActiveTool::None) {
    view.erase_layer = EraseLayer::Everything;
    // Code 7, for example, gives kind 2; None is kept out and leaves the view's defaults.
    view.kind = static_cast<PreviewKind>(code - 5);
  }
  return view;
}

}  // namespace sim_shell::input
