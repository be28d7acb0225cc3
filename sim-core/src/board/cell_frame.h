#pragma once

#include "sim_core/board/board.h"

namespace sim_core::board {

// What the edits may do to a board's cells that nothing outside them may.
struct CellEditAccess {
  static BoardCell take(Board& board, Cell c) { return board.take(c); }
  static void prune_removed_neighbor_connections(Board& board, Cell c, const BoardCell& old_layers,
                                                 const BoardCell* now) {
    board.prune_removed_neighbor_connections(c, old_layers, now);
  }
};

// Merges q into one metal layer of a cell, which must keep running along `required`.
EditResult merge_metal_trace(LayerSlot<Trace>& layer, Connections q, cell::Axis required, Cell c);

// Removes layers a change left meaningless (empty overlays, a bridge without metal, ...).
void normalize_pruned_cell(BoardCell& contents);

// Runs a per-cell rule the way every single-cell edit runs: the rule rewrites a copy of
// the cell's contents and reports changed or a refusal; a refusal leaves the board
// untouched, otherwise the cell is normalised, stored (or removed when empty), the
// neighbours lose back-bits toward vanished connections, and a change advances the
// revision.
template <typename Rule>
EditResult apply_in_cell_frame(Board& board, Cell c, Rule&& rule) {
  const BoardCell* existing = board.get(c);
  BoardCell old_contents = existing != nullptr ? *existing : BoardCell{};
  BoardCell contents = old_contents;
  EditResult result = rule(contents);
  if (!result) return result;
  normalize_pruned_cell(contents);
  // Pruning reads only the cell's new layers and writes only its neighbours, so it may
  // run before the cell is stored.
  CellEditAccess::prune_removed_neighbor_connections(board, c, old_contents, contents.empty() ? nullptr : &contents);
  board.store(c, std::move(contents));
  if (*result) board.advance_revision();
  return result;
}

inline Unexpected<BoardEditError> refuse(BoardEditError::Kind kind, Cell c) {
  return Unexpected<BoardEditError>{BoardEditError{kind, c}};
}

}  // namespace sim_core::board
