/*
 * Keeps the editor's selection and turns its gestures into board edits. Marquee, move and
 * duplicate share one SelectionEditor: starting one clears any pending move or copy offset, the
 * pending step stores a new offset and whether the board would accept it, and the finishing step
 * queues at most one edit. The selected cells stay sorted in row-major order, because the
 * membership test is a binary search. When there is a board, a commit also records the revision it
 * expects, so that sync_revision can tell the editor's own change from a foreign one, which drops
 * the selection.
 */
#include "sim_shell/input/selection.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "input/selection_commit.h"
#include "sim_shell/input/floating.h"
#include "sim_shell/input/input_state.h"

namespace sim_shell::input {

namespace edits = sim_core::board::edits;
using sim_core::board::Board;
using sim_core::cell::row_major_less;

namespace {

// The revision after the board's next applied batch; the counter saturates.
uint64_t next_revision(uint64_t revision) {
  // Adding one at the maximum would wrap to 0, a revision that a saturating counter does not move
  // to.
  return revision == std::numeric_limits<uint64_t>::max() ? revision : revision + 1;
}

// The resting state has the valid flag at true. The selected cells are not touched.
void end_duplicate_placement(SelectionEditor& selection) {
  selection.duplicating = false;
  selection.duplicate_valid = true;
  selection.duplicate_offset = {};
}

// Difference of two cells; wraps like cell offsets do.
CellOffset offset_between(Cell from, Cell to) {
  // Unsigned subtraction wraps where signed overflow would be undefined. From (2, 5) to (4, 4)
  // gives (2, -1); from x = -2147483648 to x = 1 wraps to -2147483647.
  return {static_cast<int32_t>(static_cast<uint32_t>(to.x) - static_cast<uint32_t>(from.x)),
          static_cast<int32_t>(static_cast<uint32_t>(to.y) - static_cast<uint32_t>(from.y))};
}

// Every occupied cell of the inclusive rectangle, sorted. Scans whichever is smaller:
// the rectangle's cells or the board's.
std::vector<Cell> occupied_cells_in(const Board& board, Cell a, Cell b) {
  // Widened to 64 bits because a rectangle across the whole int32_t range is 4294967296 cells
  // wide, and a 32-bit loop counter could not step past a bound at its largest value.
  const int64_t x0 = std::min(a.x, b.x);
  const int64_t x1 = std::max(a.x, b.x);
  const int64_t y0 = std::min(a.y, b.y);
  const int64_t y1 = std::max(a.y, b.y);
  std::vector<Cell> found;
  const uint64_t occupied = board.size();
  if (occupied == 0) return found;
  const uint64_t width = static_cast<uint64_t>(x1 - x0 + 1);
  const uint64_t height = static_cast<uint64_t>(y1 - y0 + 1);
  // Tests width * height <= occupied without forming the product, which could overflow. With 10
  // occupied cells a 3 by 3 rectangle passes, since 10 / 3 is 3, while a 3 by 4 one goes to the
  // scan of the board.
  if (width <= occupied && height <= occupied / width) {
    // Rows outside and columns inside give row-major order directly; this path returns without
    // sorting, so the loops must not be swapped.
    for (int64_t y = y0; y <= y1; ++y) {
      for (int64_t x = x0; x <= x1; ++x) {
        const Cell c{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        if (board.get(c) != nullptr) found.push_back(c);
      }
    }
    return found;
  }
  for (const auto& entry : board.cells()) {
    const Cell c = entry.cell;
    if (c.x >= x0 && c.x <= x1 && c.y >= y0 && c.y <= y1) found.push_back(c);
  }
  // Brings this path to the same order as the other; is_selected would miss cells in an unsorted
  // list.
  std::sort(found.begin(), found.end(), row_major_less);
  return found;
}

}  // namespace

// Records that the selection follows the board through the editor's own commit.
void expect_own_commit(SelectionEditor& selection, const Board* board) {
  if (board == nullptr) {
    // With both empty, sync_revision leaves the selection alone whatever revision a later board
    // has.
    selection.revision.reset();
    selection.pending_revision.reset();
    return;
  }
  selection.revision = board->revision();
  // Both numbers are needed because the command is only queued. If the board is at 7, then 7 (not
  // yet applied) and 8 (applied) keep the selection, and any other revision resets it.
  selection.pending_revision = next_revision(board->revision());
}

// One recorded command per commit, so each is one undo step.
void queue_single_edit(InputState& input, sim_core::board::BoardEdit edit) {
  std::vector<sim_core::board::BoardEdit> batch;
  batch.push_back(std::move(edit));
  input.commands.emplace_back(sim_core::sim::commands::ApplyEdits{std::move(batch)});
}

// The board is only asked and never changed, so this can run on every pointer movement.
sim_core::board::EditResult single_edit_verdict(const Board& board, sim_core::board::BoardEdit edit) {
  std::vector<sim_core::board::BoardEdit> batch;
  batch.push_back(std::move(edit));
  return board.validate_edits(batch);
}

bool single_edit_accepted(const Board& board, sim_core::board::BoardEdit edit) {
  return single_edit_verdict(board, std::move(edit)).has_value();
}

// This drops the floating cells too. A caller that still needs part of the state must take it out
// first, as finish_marquee does.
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
  refused_at.reset();
  floating.reset();
}

void SelectionEditor::sync_revision(const Board* board) {
  if (board == nullptr) return;
  const uint64_t current = board->revision();
  // Has to come before the plain comparison, which would take the editor's own commit for a
  // foreign change and clear the selection.
  if (pending_revision && *pending_revision == current) {
    pending_revision.reset();
    revision = current;
    return;
  }
  if (revision && *revision != current) reset();
}

bool SelectionEditor::is_selected(Cell cell) const {
  return std::binary_search(selected.begin(), selected.end(), cell, row_major_less);
}

void SelectionEditor::begin_marquee(Cell cell, const Board* board) {
  moving = false;
  move_valid = true;
  duplicating = false;
  duplicate_valid = true;
  selected.clear();
  move_offset = {};
  duplicate_offset = {};
  // Anchor and current cell start out equal, so a click without a drag selects that one cell if it
  // is occupied.
  marquee_anchor = cell;
  marquee_current = cell;
  refresh_marquee_cells(board);
}

void SelectionEditor::refresh_marquee_cells(const Board* board) {
  if (board == nullptr || !marquee_anchor || !marquee_current) {
    marquee_cells.clear();
    return;
  }
  marquee_cells = occupied_cells_in(*board, *marquee_anchor, *marquee_current);
}

void SelectionEditor::finish_marquee(const Board* board) {
  if (!marquee_active()) return;
  refresh_marquee_cells(board);
  // Moved out before reset() clears it; the revision is set after reset() for the same reason.
  std::vector<Cell> cells = std::move(marquee_cells);
  reset();
  selected = std::move(cells);
  if (board != nullptr) revision = board->revision();
}

// The selected cells stay where they are; until finish_selection_commit the move exists only as an
// offset.
void SelectionEditor::begin_move(const Board* /*board*/) {
  if (selected.empty()) return;
  moving = true;
  move_valid = true;
  duplicating = false;
  duplicate_valid = true;
  move_offset = {};
  duplicate_offset = {};
}

std::optional<sim_core::board::BoardEdit> SelectionEditor::finish_duplicate(const Board* board) {
  if (!duplicating) return std::nullopt;
  duplicating = false;
  const CellOffset offset = duplicate_offset;
  // A copy that never left its original, or whose spot is refused, gives no edit, but the
  // duplicate still ends and the originals stay selected.
  if (offset == CellOffset{} || !duplicate_valid) {
    end_duplicate_placement(*this);
    return std::nullopt;
  }
  // The edit needs the old cells while the selection goes on to the copies: with an offset of (1,
  // 0), cell (2, 3) goes into the edit and (3, 3) becomes selected.
  std::vector<Cell> originals = selected;
  selected = translate_cells(originals, offset.dx, offset.dy);
  end_duplicate_placement(*this);
  if (board != nullptr) expect_own_commit(*this, board);
  return edits::DuplicateCells{std::move(originals), offset.dx, offset.dy};
}

std::vector<Cell> translate_cells(const std::vector<Cell>& cells, int32_t dx, int32_t dy) {
  std::vector<Cell> moved;
  moved.reserve(cells.size());
  for (const Cell c : cells) moved.push_back(sim_core::cell::offset(c, dx, dy));
  // Offsets wrap at the ends of the coordinate range, which can change the order, so the result is
  // sorted again.
  std::sort(moved.begin(), moved.end(), row_major_less);
  return moved;
}

void apply_duplicate_selection(InputState& input, const Board* board) {
  SelectionEditor& selection = input.selection;
  // The first call starts a duplicate and the next one finishes it, placing the copy only if it
  // has moved and is accepted.
  if (!selection.duplicating) {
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
    queue_single_edit(input, std::move(*edit));
  }
}

void apply_delete_selection(InputState& input, const Board* board) {
  SelectionEditor& selection = input.selection;
  // The most tentative state goes first: floating cells, then a running duplicate, and only
  // without either are the selected cells deleted.
  if (selection.floating) {
    cancel_floating(input);
    return;
  }
  if (selection.duplicating) {
    end_duplicate_placement(selection);
    return;
  }
  if (selection.selected.empty()) return;
  std::vector<Cell> cells = selection.selected;
  // The cells are copied out before this clears them, and the expected revision is recorded
  // afterwards, as reset() would erase it.
  selection.reset();
  expect_own_commit(selection, board);
  queue_single_edit(input, edits::DeleteCells{std::move(cells)});
}

void update_selection_pending(InputState& input, PressKind kind, std::optional<Cell> press_cell,
                              std::optional<Cell> pointer_cell, const Board* board) {
  SelectionEditor& selection = input.selection;
  switch (kind) {
    case PressKind::Move: {
      if (!press_cell || !pointer_cell || !selection.moving) return;
      const CellOffset offset = offset_between(*press_cell, *pointer_cell);
      selection.move_offset = offset;
      // A zero offset counts as valid without asking the board, because it commits nothing.
      selection.move_valid = true;
      if (board != nullptr && offset != CellOffset{}) {
        selection.move_valid = single_edit_accepted(*board, edits::MoveCells{selection.selected, offset.dx, offset.dy});
      }
      return;
    }
    case PressKind::Place:
      if (pointer_cell) follow_pointer_floating(input, *pointer_cell, board);
      return;
    case PressKind::Duplicate: {
      if (!press_cell || !pointer_cell || !selection.duplicating) return;
      const CellOffset offset = offset_between(*press_cell, *pointer_cell);
      selection.duplicate_offset = offset;
      if (offset == CellOffset{}) {
        // A copy on top of its original is never placed.
        selection.duplicate_valid = false;
      } else {
        selection.duplicate_valid =
            board == nullptr ||
            single_edit_accepted(*board, edits::DuplicateCells{selection.selected, offset.dx, offset.dy});
      }
      return;
    }
    case PressKind::Marquee:
      if (!pointer_cell || !selection.marquee_active()) return;
      selection.marquee_current = *pointer_cell;
      selection.refresh_marquee_cells(board);
      return;
    case PressKind::Undecided: return;
  }
}

void finish_selection_commit(InputState& input, bool is_duplicate, const Board* board) {
  SelectionEditor& selection = input.selection;
  if (is_duplicate) {
    if (std::optional<sim_core::board::BoardEdit> edit = selection.finish_duplicate(board)) {
      queue_single_edit(input, std::move(*edit));
    }
    return;
  }
  if (!selection.moving) return;
  selection.moving = false;
  const CellOffset offset = selection.move_offset;
  const bool commit = offset != CellOffset{} && selection.move_valid;
  selection.move_offset = {};
  selection.move_valid = true;
  // A zero or refused move ends here, with the cells still selected at their old place.
  if (!commit) return;
  std::vector<Cell> originals = selection.selected;
  selection.selected = translate_cells(originals, offset.dx, offset.dy);
  if (board != nullptr) expect_own_commit(selection, board);
  queue_single_edit(input, edits::MoveCells{std::move(originals), offset.dx, offset.dy});
}

}  // namespace sim_shell::input
