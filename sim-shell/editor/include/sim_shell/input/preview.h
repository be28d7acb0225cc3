#pragma once

#include <vector>

#include "sim_render/grid/views.h"
#include "sim_shell/input/stroke.h"

// The stroke preview as the renderer reads it.
namespace sim_shell::input {

// The preview view of the stroke: its traces in path order (copied into `entries`, which
// the view borrows), the acceptance flag, and the kind and erase layer of its tool. An
// erase tool (codes 0..4) draws as Erase of that layer; a painting tool t draws as kind
// t - 5 over every layer; no stroke draws nothing.
sim_render::grid::PreviewView preview_view(const StrokeEditor& editor,
                                           std::vector<sim_render::grid::PreviewEntry>& entries);

}  // namespace sim_shell::input
