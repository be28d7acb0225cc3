#pragma once

#include "sim_core/toolbox/toolbox_types.h"

// The renderer draws the editor's toolbox in the editor's own terms: its modes, tools,
// items and their numbering are the shared enumerations of sim-core.
namespace sim_render::toolbox {
using namespace sim_core::toolbox;
}  // namespace sim_render::toolbox
