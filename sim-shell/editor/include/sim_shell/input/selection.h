#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_shell/input/context.h"

// The selection: selected cells, the marquee and the move and duplicate offsets with
// their validity. It belongs to one board revision and is dropped when the board changes
// by anything but its own last commit.
namespace sim_shell::input {

// What a Select-mode press turned out to be.
enum class PressKind : uint8_t { Move = 0, Duplicate = 1, Marquee = 2, Undecided = 3, Place = 4 };

struct SelectPress {
  Cell cell;
  Vec2 point;
  PressKind kind = PressKind::Undecided;
};

struct CellOffset {
  int32_t dx = 0;
  int32_t dy = 0;
  friend bool operator==(const CellOffset&, const CellOffset&) = default;
};

// Cells being placed (see floating.h).
struct FloatingBlock {
  // The block, its lowest corner at (0, 0).
  std::shared_ptr<const sim_core::board::Board> block;
  // Its cells where they lie in the block, sorted by y, then x: what the preview tints.
  std::vector<Cell> cells;
  // Where the block's (0, 0) goes on the board.
  CellOffset offset;
  // The block's cell kept under the pointer: the middle of its box.
  Cell grab;
  // Whether the board accepts the block at `offset`.
  bool valid = false;
};

struct SelectionEditor {
  // Board revision the selection belongs to.
  std::optional<uint64_t> revision;
  // Revision expected once the editor's own committed edit has been applied.
  std::optional<uint64_t> pending_revision;
  // Occupied cells inside the marquee, sorted by y, then x.
  std::vector<Cell> marquee_cells;
  // Sorted by y, then x.
  std::vector<Cell> selected;
  CellOffset move_offset;
  CellOffset duplicate_offset;
  // Present while a marquee is active.
  std::optional<Cell> marquee_anchor;
  std::optional<Cell> marquee_current;
  bool moving = false;
  bool move_valid = true;
  bool duplicating = false;
  bool duplicate_valid = true;
  // A turn or mirror of the selection was refused at this cell: the selection shows in
  // the refused colour until the next press or edit.
  std::optional<Cell> refused_at;
  // Cells being placed; while present the selection is empty.
  std::optional<FloatingBlock> floating;

  // Drops the selection, any floating block, the marquee, both offsets and both revisions.
  void reset();
  // Accepts the board revision the editor's own commit produced; any other change of
  // revision drops the selection. Without a board nothing changes.
  void sync_revision(const sim_core::board::Board* board);

  bool marquee_active() const { return marquee_anchor.has_value(); }
  bool is_selected(Cell cell) const;

  // Starts a marquee at `cell`, dropping the selection and any move or duplicate.
  void begin_marquee(Cell cell, const sim_core::board::Board* board);
  // The occupied cells inside the rectangle of the anchor and current cells (none
  // without a board or an active marquee).
  void refresh_marquee_cells(const sim_core::board::Board* board);
  // The marquee's cells become the selection, belonging to the board's revision.
  void finish_marquee(const sim_core::board::Board* board);
  // Starts dragging the selection (nothing when it is empty).
  void begin_move(const sim_core::board::Board* board);
  // Ends duplicate placement. A copy moved to a valid place becomes the selection and
  // its edit is returned; otherwise nothing is committed.
  std::optional<sim_core::board::BoardEdit> finish_duplicate(const sim_core::board::Board* board);
};

// The cells shifted by (dx, dy), sorted by y, then x.
std::vector<Cell> translate_cells(const std::vector<Cell>& cells, int32_t dx, int32_t dy);

struct InputState;

// Ctrl+D and the Duplicate button: enters duplicate placement, or, when already placing,
// commits the copy at its offset (or ends placement when it has not moved).
void apply_duplicate_selection(InputState& input, const sim_core::board::Board* board);

// Delete, Backspace and the Delete button: cancels duplicate placement when it is on;
// otherwise queues the deletion of the selected cells as one command.
void apply_delete_selection(InputState& input, const sim_core::board::Board* board);

// Follows the pointer during a Select-mode press: the move or duplicate offset (with its
// validity) or the marquee's current cell. Undecided presses change nothing.
void update_selection_pending(InputState& input, PressKind kind, std::optional<Cell> press_cell,
                              std::optional<Cell> pointer_cell, const sim_core::board::Board* board);

// Ends a move drag (or duplicate placement when `is_duplicate`): a valid, non-zero offset
// queues one recorded command with the single move or duplicate edit, and the selection
// follows the cells to their new place.
void finish_selection_commit(InputState& input, bool is_duplicate, const sim_core::board::Board* board);

}  // namespace sim_shell::input
