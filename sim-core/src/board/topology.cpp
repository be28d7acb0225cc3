/*
 * Answers whether a cell runs metal or silicon in a given direction, looking at both layers of the
 * material.
 */
#include "sim_core/board/topology.h"

namespace sim_core::board {

bool board_cell_has_metal_connection(const BoardCell& contents, Direction d) {
  return (contents.metal && cell::contains(contents.metal->connections, d)) ||
         (contents.metal_overlay && cell::contains(contents.metal_overlay->connections, d));
}

// Kind and direction must match on the same layer; an N trace cannot answer for the other kind
// crossing it.
bool board_cell_has_silicon_connection(const BoardCell& contents, SiliconKind kind, Direction d) {
  auto runs = [&](const LayerSlot<SiliconTrace>& layer) {
    return layer && layer->kind == kind && cell::contains(layer->connections, d);
  };
  return runs(contents.silicon_primary) || runs(contents.silicon_overlay);
}

}  // namespace sim_core::board
