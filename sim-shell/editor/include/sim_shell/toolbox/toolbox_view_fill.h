#pragma once

#include "sim_render/toolbox/toolbox_view.h"
#include "sim_shell/toolbox/toolbox_state.h"

namespace sim_shell::toolbox {

// What the shell knows about the frame that the toolbox state does not.
struct ToolboxViewInputs {
  // 0.5 while the view zooms or a gesture is active, else 1.
  float opacity = 1.0f;
  float density = 1.0f;
  bool running = false;
  bool paused = false;
  bool can_undo = false;
  bool can_redo = false;
  bool selection_actions_shown = false;
  // A duplicate of the selection is being placed.
  bool duplicating = false;
  // The last input came from touch.
  bool touch_input = false;
};

// The renderer's toolbox view for this frame. With touch input and no tooltip due, a
// selected Port tool, or a selected Metal tool in Metal Bridge form, shows its own tooltip
// while no picker is open: a finger gives no hover to wait on.
sim_render::toolbox::ToolboxView toolbox_view(const ToolboxState& state, const ToolboxViewInputs& inputs);

}  // namespace sim_shell::toolbox
