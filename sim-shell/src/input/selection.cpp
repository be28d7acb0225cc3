/*
 * Keeps a selection of cells in step with a board that can change underneath it, and turns
 * duplicate and delete actions into edit batches on the input's command queue. The selection
 * remembers the board revision it belongs to. Before queuing an edit of its own it also notes the
 * revision that edit should produce, so the next sync keeps the selection, while a change from
 * elsewhere clears it. Duplicating takes two calls: the first starts the placement, the second
 * commits or drops it.
 */
#include "sim_shell/input/selection.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "sim_shell/input/input_state.h"

namespace sim_shell::input {

namespace edits = sim_core::board::edits;
using sim_core::board::Board;
using sim_core::cell::row_major_less;

namespace {

// The revision after the board's next applied batch; the counter saturates.
uint64_t next_revision(uint64_t revision) {
  return revision == std::numeric_limits<uint64_t>::max() ? revision : revision + 1;
}

// Records that the selection follows the board through the editor's own commit.
void expect_own_commit(SelectionEditor& selection, const Board* board) {
  // With both revisions empty, sync_revision has nothing to compare and leaves the selection
  // alone.
  if (board == nullptr) {
    selection.revision.reset();
    selection.pending_revision.reset();
    return;
  }
  // At board revision 7 this stores 7 and 8: sync_revision accepts 7 while the command still waits
  // in the queue, and 8 once it has been applied.
  selection.revision = board->revision();
  selection.pending_revision = next_revision(board->revision());
}

void end_duplicate_placement(SelectionEditor& selection) {
  selection.duplicating = false;
  selection.duplicate_valid = true;
  selection.duplicate_offset = {};
}

}  // namespace

void SelectionEditor::reset() {
  marquee_anchor.reset();
  marquee_current.reset();
  marquee_cells.clear();
  selected.clear();
  move_offset = {};
  duplicate_offset = {};
  moving = false;
  duplicating = false;
  move_valid = true;
  duplicate_valid = true;
  revision.reset();
  pending_revision.reset();
}

void SelectionEditor::sync_revision(const Board* board) {
  if (board == nullptr) return;
  const uint64_t current = board->revision();
  // This test must come first: after the editor's own commit `revision` still holds the old
  // number, so the check below would clear the selection.
  if (pending_revision && *pending_revision == current) {
    pending_revision.reset();
    revision = current;
    return;
  }
  if (revision && *revision != current) reset();
}

bool SelectionEditor::is_selected(Cell cell) const {
  // Needs `selected` in row_major_less order, the order translate_cells restores by sorting.
  return std::binary_search(selected.begin(), selected.end(), cell, row_major_less);
}

std::optional<sim_core::board::BoardEdit> SelectionEditor::finish_duplicate(const Board* board) {
  if (!duplicating) return std::nullopt;
  duplicating = false;
  const CellOffset offset = duplicate_offset;
  // A copy lying on its original, or marked invalid, ends the placement without an edit, and the
  // originals stay selected.
  if (offset == CellOffset{} || !duplicate_valid) {
    end_duplicate_placement(*this);
    return std::nullopt;
  }
  std::vector<Cell> originals = selected;
  // The selection passes to the copies, while the edit carries the original cells and the offset.
  selected = translate_cells(originals, offset.dx, offset.dy);
  end_duplicate_placement(*this);
  if (board != nullptr) expect_own_commit(*this, board);
  return edits::DuplicateCells{std::move(originals), offset.dx, offset.dy};
}

std::vector<Cell> translate_cells(const std::vector<Cell>& cells, int32_t dx, int32_t dy) {
  std::vector<Cell> moved;
  moved.reserve(cells.size());
  for (const Cell c : cells) moved.push_back(sim_core::cell::offset(c, dx, dy));
  std::sort(moved.begin(), moved.end(), row_major_less);
  return moved;
}

void apply_duplicate_selection(InputState& input, const Board* board) {
  SelectionEditor& selection = input.selection;
  if (!selection.duplicating) {
    // Synced before the empty check, because this may clear a selection that belongs to an older
    // board.
    selection.sync_revision(board);
    if (selection.selected.empty()) return;
    selection.moving = false;
    selection.move_valid = true;
    selection.duplicating = true;
    // Nothing to commit until the copy has moved off the original.
    selection.duplicate_valid = false;
    selection.move_offset = {};
    selection.duplicate_offset = {};
    return;
  }
  if (std::optional<sim_core::board::BoardEdit> edit = selection.finish_duplicate(board)) {
    std::vector<sim_core::board::BoardEdit> batch;
    batch.push_back(std::move(*edit));
    input.commands.emplace_back(sim_core::sim::commands::ApplyEdits{std::move(batch)});
  }
}

void apply_delete_selection(InputState& input, const Board* board) {
  SelectionEditor& selection = input.selection;
  // During a placement, delete just cancels the copy; board and selection stay as they are.
  if (selection.duplicating) {
    end_duplicate_placement(selection);
    return;
  }
  if (selection.selected.empty()) return;
  // Copied out before reset() clears the list. The expected revisions are set after it, since
  // reset() clears those as well.
  std::vector<Cell> cells = selection.selected;
  selection.reset();
  expect_own_commit(selection, board);
  std::vector<sim_core::board::BoardEdit> batch;
  batch.emplace_back(edits::DeleteCells{std::move(cells)});
  input.commands.emplace_back(sim_core::sim::commands::ApplyEdits{std::move(batch)});
}

}  // namespace sim_shell::input
