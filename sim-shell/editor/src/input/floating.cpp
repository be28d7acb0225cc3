/*
 * Carries a block of cells from text or a board selection to the pointer and on to a paste. The
 * text becomes a Board moved to the origin, begin_floating stores it in input.selection.floating,
 * pointer moves recompute its offset and validity, and place_floating turns it into one PasteBoard
 * edit. Turns and mirrors change the floating block directly when there is one, and otherwise
 * queue an edit for the selected cells. The board is read here but not written, so the selection
 * is set to where the cells will be once the queued edit lands.
 */
#include "sim_shell/input/floating.h"

#include <algorithm>
#include <utility>

#include "input/selection_commit.h"
#include "sim_core/board/block.h"
#include "sim_core/board/json.h"
#include "sim_shell/input/input_state.h"

namespace sim_shell::input {

namespace edits = sim_core::board::edits;
using sim_core::board::Board;
using sim_core::board::BoardEdit;

namespace {

// The middle of the block's box, the cell that stays under the pointer.
Cell middle_of(const std::vector<Cell>& cells) {
  // Starting from zero relies on the lowest corner being at the origin. A box reaching (3, 2) has
  // its middle at (1, 1), because the halves round down, and an empty list gives (0, 0).
  int32_t max_x = 0;
  int32_t max_y = 0;
  for (const Cell c : cells) {
    max_x = std::max(max_x, c.x);
    max_y = std::max(max_y, c.y);
  }
  return Cell{max_x / 2, max_y / 2};
}

// Tests the block at its current offset, so callers set the offset first. With no board there is
// nothing to collide with and the block counts as valid.
void refresh_validity(FloatingBlock& floating, const Board* board) {
  floating.valid =
      board == nullptr ||
      single_edit_accepted(*board, edits::PasteBoard{floating.block, floating.offset.dx, floating.offset.dy});
}

// Replaces the floating block by `block` (lowest corner at the origin), keeping the
// middle where the old middle was.
void set_block(FloatingBlock& floating, Board block) {
  // Read before the grab cell is replaced. With grab (1, 0) and offset (5, 5) the middle is (6,
  // 5); if the new grab is (0, 1), the offset becomes (6, 4) and the middle stays put.
  const Cell old_middle = sim_core::cell::offset(floating.grab, floating.offset.dx, floating.offset.dy);
  // The cells are taken from the block before the next line moves it away.
  floating.cells = sim_core::board::block_cells_at(block, 0, 0);
  floating.block = std::make_shared<const Board>(std::move(block));
  floating.grab = middle_of(floating.cells);
  // Subtracting as unsigned wraps at the ends of the range, where a signed subtraction would be
  // undefined.
  floating.offset = {
      static_cast<int32_t>(static_cast<uint32_t>(old_middle.x) - static_cast<uint32_t>(floating.grab.x)),
      static_cast<int32_t>(static_cast<uint32_t>(old_middle.y) - static_cast<uint32_t>(floating.grab.y))};
}

// Turns or mirrors the floating block about its own box, which starts at the origin, so
// the result needs no new anchoring.
bool reorient_floating(InputState& input, const BoardEdit& edit, const Board* board) {
  FloatingBlock& floating = *input.selection.floating;
  // The edit works on a copy, so a refused turn leaves the shared block as it was.
  Board turned = *floating.block;
  if (!turned.apply_edit(edit)) return false;  // a block alone has nothing to land on
  set_block(floating, std::move(turned));
  refresh_validity(floating, board);
  return true;
}

// A turn or mirror of the selection on the board: the selection follows its cells.
bool reorient_selection(InputState& input, BoardEdit edit, const Board* board) {
  SelectionEditor& selection = input.selection;
  if (selection.selected.empty() || board == nullptr) return false;
  const sim_core::board::EditResult verdict = single_edit_verdict(*board, edit);
  // A refusal still returns true, as the request was dealt with: the refusing cell is kept in
  // refused_at and the selection stays. False is returned just for an empty selection or no board.
  if (!verdict) {
    selection.refused_at = verdict.error().cell;
    return true;
  }
  selection.refused_at.reset();
  std::vector<Cell> moved;
  moved.reserve(selection.selected.size());
  // The edit is only queued below, so the new positions are worked out from the board as it stands
  // now. A cell without a relocation keeps its place.
  for (const Cell c : selection.selected) {
    moved.push_back(sim_core::board::relocated_cell(*board, edit, c).value_or(c));
  }
  // A turn can change which cell comes first, so the row-major order is restored.
  std::sort(moved.begin(), moved.end(), sim_core::cell::row_major_less);
  selection.selected = std::move(moved);
  // Called once the selection holds its new cells and before the edit is queued; place_floating
  // keeps the same order.
  expect_own_commit(selection, board);
  queue_single_edit(input, std::move(edit));
  return true;
}

}  // namespace

std::string block_text(const Board& board, const std::vector<Cell>& cells) {
  return sim_core::board::to_json(sim_core::board::copy_block(board, cells));
}

sim_core::Expected<Board, std::string> read_block_text(std::string_view text) {
  // Checked before parsing, so oversized text never reaches the parser. A text of exactly the
  // limit is accepted.
  if (text.size() > kMaxBlockTextBytes) {
    return sim_core::Unexpected{"text too large (" + std::to_string(text.size()) + " bytes, at most " +
                                std::to_string(kMaxBlockTextBytes) + ")"};
  }
  auto board = sim_core::board::from_json(text);
  if (!board) return sim_core::Unexpected{board.error().message()};
  // An empty board parses but could not float, and float_block_text does not look at what
  // begin_floating returns, so the message has to come from here.
  if (board->size() == 0) return sim_core::Unexpected{std::string("the board has no cells")};
  return std::move(*board);
}

std::optional<std::string> selection_block_text(const InputState& input, const Board* board) {
  const SelectionEditor& selection = input.selection;
  // A floating block wins over selected cells and needs no board, since it carries its own
  // contents.
  if (selection.floating) return sim_core::board::to_json(*selection.floating->block);
  if (selection.selected.empty() || board == nullptr) return std::nullopt;
  return block_text(*board, selection.selected);
}

bool copy_selection(InputState& input, const Board* board) {
  // Assigned even when there is nothing to copy, so a failed copy also drops text still waiting
  // here.
  input.clipboard_out = selection_block_text(input, board);
  return input.clipboard_out.has_value();
}

bool cut_selection(InputState& input, const Board* board) {
  // The floating check comes first, so cutting while a block floats leaves clipboard_out alone.
  // The copy must succeed before the cells are deleted.
  if (input.selection.floating || !copy_selection(input, board)) return false;
  apply_delete_selection(input, board);
  return true;
}

bool begin_floating(InputState& input, Board block, std::optional<Cell> pointer, const Board* board) {
  // Cells at the origin already; a block read from anywhere else is moved there.
  Board anchored = sim_core::board::copy_block(block, sim_core::board::block_cells_at(block, 0, 0));
  // An empty block is turned away before any gesture, selection or mode is disturbed.
  if (anchored.size() == 0) return false;
  SelectionEditor& selection = input.selection;
  // Placing takes over from whatever was being drawn or pressed.
  cancel_all_preview_interaction(input);
  selection.reset();
  input.select_press.reset();
  input.touch_select_press.reset();
  input.toolbox.close_pickers();
  input.toolbox.mode = sim_vocabulary::toolbox::EditorMode::Select;
  FloatingBlock floating;
  floating.cells = sim_core::board::block_cells_at(anchored, 0, 0);
  floating.grab = middle_of(floating.cells);
  floating.block = std::make_shared<const Board>(std::move(anchored));
  // Stored before the calls below, because follow_pointer_floating looks the block up in the
  // selection and does nothing when none is there.
  selection.floating = std::move(floating);
  if (pointer) {
    follow_pointer_floating(input, *pointer, board);
  } else {
    refresh_validity(*selection.floating, board);
  }
  return true;
}

// Returns the error message when the text cannot be used, and nullopt on success.
std::optional<std::string> float_block_text(InputState& input, std::string_view text, std::optional<Cell> pointer,
                                            const Board* board) {
  auto block = read_block_text(text);
  if (!block) return block.error();
  begin_floating(input, std::move(*block), pointer, board);
  return std::nullopt;
}

void follow_pointer_floating(InputState& input, Cell pointer, const Board* board) {
  if (!input.selection.floating) return;
  FloatingBlock& floating = *input.selection.floating;
  const CellOffset offset{
      static_cast<int32_t>(static_cast<uint32_t>(pointer.x) - static_cast<uint32_t>(floating.grab.x)),
      static_cast<int32_t>(static_cast<uint32_t>(pointer.y) - static_cast<uint32_t>(floating.grab.y))};
  // An unchanged valid position needs no new test, but an invalid one is tested again even when
  // the pointer stays on its cell. Pointer (10, 7) with grab (2, 1) gives offset (8, 6).
  if (offset == floating.offset && floating.valid) return;
  floating.offset = offset;
  refresh_validity(floating, board);
}

bool place_floating(InputState& input, const Board* board) {
  SelectionEditor& selection = input.selection;
  if (!selection.floating) return false;
  FloatingBlock& floating = *selection.floating;
  // The board can differ from the one seen at the last pointer move, so the stored verdict is not
  // relied on.
  refresh_validity(floating, board);
  if (!floating.valid) return false;
  // `floating` refers into the selection, so the paste and the placed cells are both built before
  // the reset below.
  edits::PasteBoard paste{floating.block, floating.offset.dx, floating.offset.dy};
  std::vector<Cell> placed = sim_core::board::block_cells_at(*floating.block, floating.offset.dx, floating.offset.dy);
  selection.reset();
  selection.selected = std::move(placed);
  expect_own_commit(selection, board);
  queue_single_edit(input, std::move(paste));
  return true;
}

void cancel_floating(InputState& input) { input.selection.floating.reset(); }

bool turn_selection(InputState& input, sim_core::board::Turn turn, const Board* board) {
  if (input.selection.floating) {
    // The edit names the block's own cells, counted from the origin, not the board cells it hovers
    // over.
    return reorient_floating(input, edits::RotateCells{input.selection.floating->cells, turn}, board);
  }
  return reorient_selection(input, edits::RotateCells{input.selection.selected, turn}, board);
}

bool mirror_selection(InputState& input, const Board* board) {
  if (input.selection.floating)
    return reorient_floating(input, edits::MirrorCells{input.selection.floating->cells}, board);
  return reorient_selection(input, edits::MirrorCells{input.selection.selected}, board);
}

}  // namespace sim_shell::input
