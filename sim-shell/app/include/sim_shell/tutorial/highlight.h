#pragma once

#include <array>
#include <cstddef>

#include "sim_render/frame/overlay.h"
#include "sim_vocabulary/lesson.h"

// The glow a lesson puts around one element of the toolbox bar.
namespace sim_shell::tutorial {

// Bar slot of a highlighted tool: the tool's own slot, the last tool slot (Port) for
// anything higher.
using sim_vocabulary::lesson::tool_highlight_slot;

// Two rounded rectangles centred on bar slot `slot` (0 mode button, 1 settings, 2..6
// tools, 7 pause, 8 run/stop; higher slots count as 8) of the toolbox laid out for a
// width x height window at `density`: a wide faint halo, then a tighter brighter one.
// Both grow and brighten with `pulse`, clamped to 0..1.
std::array<sim_render::frame::OverlayQuad, 2> highlight_overlay_quads_with_density(float width, float height,
                                                                                   float density, std::size_t slot,
                                                                                   float pulse);

}  // namespace sim_shell::tutorial
