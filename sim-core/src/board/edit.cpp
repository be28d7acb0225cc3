/*
 * Cleans up after a cell has changed: neighbours lose the bits that pointed back at a vanished
 * connection, and layers that no longer mean anything are dropped. The pruning compares the cell's
 * old layers with the directions it still connects in, then rewrites each affected neighbour
 * through the same normalising and storing steps.
 */
#include "cell_frame.h"
#include "sim_core/board/board.h"
#include "sim_core/board/topology.h"

namespace sim_core::board {

// Empty overlays go first, so the promotion below can only move up an overlay that still connects.
// Metal with no connections under a north-south overlay becomes plain north-south metal; without
// an overlay it stays as an unconnected piece.
void normalize_pruned_cell(BoardCell& contents) {
  if (contents.metal_overlay && contents.metal_overlay->connections == 0) contents.metal_overlay.reset();
  if (contents.silicon_overlay && contents.silicon_overlay->connections == 0) contents.silicon_overlay.reset();
  if (contents.metal && contents.metal->connections == 0 && contents.metal_overlay) {
    contents.metal = contents.metal_overlay;
    contents.metal_overlay.reset();
  }
  if (contents.silicon_primary && contents.silicon_primary->connections == 0 && contents.silicon_overlay) {
    contents.silicon_primary = contents.silicon_overlay;
    contents.silicon_overlay.reset();
  }
  // An overlay needs its base layer and a via needs both materials, so losing either base clears
  // the via.
  if (!contents.metal) {
    contents.metal_overlay.reset();
    contents.via = false;
  }
  if (!contents.silicon_primary) {
    contents.silicon_overlay.reset();
    contents.via = false;
  }
}

namespace {

// Directions in which the given contents still connect, per material. Taken as a copy
// because rewriting neighbours may move the cells stored beside them.
struct RemainingConnections {
  Connections metal = 0;
  // Indexed by the value of SiliconKind.
  Connections silicon[2] = {0, 0};
};

RemainingConnections remaining_connections(const BoardCell* now) {
  RemainingConnections remaining;
  // With no contents left nothing remains, so every old connection counts as removed.
  if (now == nullptr) return remaining;
  for (Direction d : cell::kDirections) {
    if (board_cell_has_metal_connection(*now, d)) remaining.metal |= cell::bit_of(d);
    for (SiliconKind kind : {SiliconKind::N, SiliconKind::P}) {
      if (board_cell_has_silicon_connection(*now, kind, d)) {
        remaining.silicon[static_cast<int>(kind)] |= cell::bit_of(d);
      }
    }
  }
  return remaining;
}

}  // namespace

void Board::prune_removed_neighbor_connections(Cell c, const BoardCell& old_layers, const BoardCell* now) {
  const RemainingConnections remaining = remaining_connections(now);

  // The neighbour is rewritten only when it really loses something, so a one-sided bit
  // costs no copy of a tile shared with another board.
  auto prune_neighbor = [this, c](Direction d, auto&& clear) {
    const Cell n = cell::neighbor(c, d);
    const BoardCell* found = get(n);
    if (found == nullptr) return;
    BoardCell neighbor_contents = *found;
    // If c lost its east connection, n is the eastern neighbour and the mask keeps all its bits
    // but west.
    const Connections back = static_cast<Connections>(~cell::bit_of(cell::opposite(d)) & cell::kAllDirections);
    clear(neighbor_contents, back);
    normalize_pruned_cell(neighbor_contents);
    store(n, std::move(neighbor_contents));
  };

  for (const LayerSlot<Trace>* layer : {&old_layers.metal, &old_layers.metal_overlay}) {
    if (!*layer) continue;
    for (Direction d : cell::kDirections) {
      // A direction the cell still has in its other layer is not lost, as when an overlay was
      // promoted to the base.
      if (!cell::contains((*layer)->connections, d) || cell::contains(remaining.metal, d)) continue;
      prune_neighbor(d, [](BoardCell& n, Connections keep) {
        if (n.metal) n.metal->connections &= keep;
        if (n.metal_overlay) n.metal_overlay->connections &= keep;
      });
    }
  }

  for (const LayerSlot<SiliconTrace>* layer : {&old_layers.silicon_primary, &old_layers.silicon_overlay}) {
    if (!*layer) continue;
    const SiliconKind kind = (*layer)->kind;
    // Kinds are kept apart: losing an N connection leaves a P bit on the same side alone.
    const Connections still = remaining.silicon[static_cast<int>(kind)];
    for (Direction d : cell::kDirections) {
      if (!cell::contains((*layer)->connections, d) || cell::contains(still, d)) continue;
      prune_neighbor(d, [kind](BoardCell& n, Connections keep) {
        if (n.silicon_primary && n.silicon_primary->kind == kind) n.silicon_primary->connections &= keep;
        if (n.silicon_overlay && n.silicon_overlay->kind == kind) n.silicon_overlay->connections &= keep;
      });
    }
  }
}

}  // namespace sim_core::board
