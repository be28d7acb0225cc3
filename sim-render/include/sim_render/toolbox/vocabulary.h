#pragma once

#include "sim_vocabulary/toolbox.h"

// The renderer draws the editor's toolbox in the editor's own terms: its modes, tools,
// items and their numbering are the shared vocabulary (sim-vocabulary).
namespace sim_render::toolbox {
using namespace sim_vocabulary::toolbox;
}  // namespace sim_render::toolbox
