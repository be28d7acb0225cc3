#pragma once

#include <cstdint>
#include <vector>

#include "sim_core/electrical/electrical.h"

namespace sim_core::electrical {

// Brings state.compiled, levels and conduction up to `board` with the outcome a full
// compile would decide, recompiling only the tiles around what changed since the last
// compile: port records are patched in place, structural changes recompile the tiles
// of the changed cells and their neighbours and renumber only the nets they touch.
// `ports_only` tells whether nothing but port records changed: nets and devices then
// keep their numbers. `patched_ports` lists the ports whose records were rewritten
// where they stand, unless a port was added, removed or (after a structural change)
// moved to another net (`ports_moved`). `devices_kept` tells that a structural change
// left every device as it was (index, nets and kind).
struct PortPatch {
  bool ports_only = false;
  bool ports_moved = false;
  bool devices_kept = false;
  std::vector<uint32_t> patched_ports;
};
CompileOutcome recompile(ElectricalState& state, const Board& board, PortPatch& patch);

}  // namespace sim_core::electrical
