/*
 * Removes ports, single layers or whole cells. The single-cell erasures run in the shared cell
 * frame, which normalises the result, prunes neighbours and advances the revision on a change.
 * delete_cells bypasses the frame and does the pruning and the revision step itself.
 */
#include <vector>

#include "cell_frame.h"
#include "sim_core/board/board.h"

namespace sim_core::board {

namespace {

bool has_kind(const LayerSlot<SiliconTrace>& layer, uint8_t kind) {
  return layer && static_cast<uint8_t>(layer->kind) == kind;
}

}  // namespace

EditResult Board::remove_port(Cell c) {
  return apply_in_cell_frame(*this, c, [](BoardCell& cell) -> EditResult {
    // Read before the reset, so removing an absent port reports no change.
    const bool had_port = cell.port.has_value();
    cell.port.reset();
    return had_port;
  });
}

EditResult Board::erase_layer(Cell c, EraseTarget target, uint8_t kind) {
  return apply_in_cell_frame(*this, c, [&](BoardCell& cell) -> EditResult {
    // Compared with the result below, so erasing something absent leaves the revision alone.
    const BoardCell before = cell;
    switch (target) {
      case EraseTarget::Metal:
        // The overlay cannot stay without its base; the via is dropped later by normalisation.
        cell.metal.reset();
        cell.metal_overlay.reset();
        break;
      case EraseTarget::MetalBridge: cell.metal_overlay.reset(); break;
      case EraseTarget::Silicon:
        if (!cell.silicon_primary) break;
        // With N below and P above, kind 1 removes the overlay, while kind 0 removes the base and
        // moves P down into its place. A kind found in neither layer changes nothing.
        if (has_kind(cell.silicon_overlay, kind)) {
          cell.silicon_overlay.reset();
        } else if (cell.silicon_overlay && has_kind(cell.silicon_primary, kind)) {
          cell.silicon_primary = cell.silicon_overlay;
          cell.silicon_overlay.reset();
        } else if (!cell.silicon_overlay && has_kind(cell.silicon_primary, kind)) {
          cell.silicon_primary.reset();
        }
        break;
      case EraseTarget::Via: cell.via = false; break;
      case EraseTarget::Port:
        if (cell.port && static_cast<uint8_t>(cell.port->kind) == kind) cell.port.reset();
        break;
    }
    return !(cell == before);
  });
}

// Answers without editing, so its cases must stay in step with those of erase_layer.
bool Board::erase_would_change(Cell c, EraseTarget target, uint8_t kind) const {
  const BoardCell* cell = get(c);
  if (cell == nullptr) return false;
  switch (target) {
    case EraseTarget::Metal: return cell->metal || cell->metal_overlay;
    case EraseTarget::MetalBridge: return cell->metal_overlay.has_value();
    case EraseTarget::Silicon: return has_kind(cell->silicon_primary, kind) || has_kind(cell->silicon_overlay, kind);
    case EraseTarget::Via: return cell->via;
    case EraseTarget::Port: return cell->port && static_cast<uint8_t>(cell->port->kind) == kind;
  }
  return false;
}

EditResult Board::delete_cells(const std::vector<Cell>& cells) {
  std::vector<std::pair<Cell, BoardCell>> removed;
  // All cells leave the board before any pruning, so links between two deleted cells need no work
  // and only surviving neighbours are updated.
  for (Cell c : cells) {
    // Repeats find their cell already gone.
    if (get(c) != nullptr) removed.emplace_back(c, take(c));
  }
  for (const auto& [c, old_contents] : removed) prune_removed_neighbor_connections(c, old_contents, nullptr);
  if (removed.empty()) return false;
  // One step for the whole batch, however many cells went.
  advance_revision();
  return true;
}

}  // namespace sim_core::board
