#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

#include "sim_core/board/board.h"

namespace sim_core::board {

namespace {

// Every cell an edit can read or write.
void collect_touched_cells(const Board& board, const BoardEdit& edit, std::vector<Cell>& touched) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (requires { e.steps; }) {
          for (const TraceStep& step : e.steps) touched.push_back(step.cell);
        } else if constexpr (std::is_same_v<E, edits::MoveCells> || std::is_same_v<E, edits::DuplicateCells>) {
          for (Cell c : e.cells) {
            touched.push_back(c);
            touched.push_back(cell::offset(c, e.dx, e.dy));
          }
        } else if constexpr (std::is_same_v<E, edits::DeleteCells>) {
          touched.insert(touched.end(), e.cells.begin(), e.cells.end());
        } else if constexpr (std::is_same_v<E, edits::RotateCells> || std::is_same_v<E, edits::MirrorCells>) {
          // Where each cell lands depends on the listed cells' box on the real board.
          for (Cell c : e.cells) {
            touched.push_back(c);
            if (const std::optional<Cell> t = relocated_cell(board, edit, c)) touched.push_back(*t);
          }
        } else if constexpr (std::is_same_v<E, edits::PasteBoard>) {
          if (e.block == nullptr) return;
          e.block->cells().for_each_row_major(
              [&](Cell c, const BoardCell&) { touched.push_back(cell::offset(c, e.dx, e.dy)); });
        } else {
          touched.push_back(e.cell);
        }
      },
      edit);
}

}  // namespace

EditResult Board::validate_edits(const std::vector<BoardEdit>& batch) const {
  // A lone paste is refused exactly when a copy lands on an occupied cell: the floating
  // preview asks this on every pointer move, so it skips the scratch board.
  if (batch.size() == 1) {
    if (const auto* paste = std::get_if<edits::PasteBoard>(&batch.front())) {
      if (paste->block == nullptr || paste->block->size() == 0) return false;
      if (const std::optional<Cell> conflict = paste_conflict(*paste->block, paste->dx, paste->dy)) {
        return Unexpected<BoardEditError>{BoardEditError{BoardEditError::Kind::MoveConflict, *conflict}};
      }
      return true;
    }
  }
  // After other edits a rotation's box is no longer the real board's: try the batch on a
  // copy of the whole board instead (a copy shares every page it does not write).
  const bool turns = std::any_of(batch.begin(), batch.end(), [](const BoardEdit& edit) {
    return std::holds_alternative<edits::RotateCells>(edit) || std::holds_alternative<edits::MirrorCells>(edit);
  });
  if (turns && batch.size() > 1) {
    Board copy = *this;
    const uint64_t start = copy.revision();
    for (const BoardEdit& edit : batch) {
      EditResult result = copy.apply_edit(edit);
      if (!result) return result;
    }
    return copy.revision() != start;
  }
  std::vector<Cell> touched;
  for (const BoardEdit& edit : batch) collect_touched_cells(*this, edit, touched);

  Board scratch;
  scratch.cells_.reserve(touched.size());
  for (Cell c : touched) {
    if (const BoardCell* contents = get(c)) scratch.cells_.insert_or_assign(c, *contents);
  }
  for (const BoardEdit& edit : batch) {
    EditResult result = scratch.apply_edit(edit);
    if (!result) return result;
  }
  return scratch.revision() != 0;
}

}  // namespace sim_core::board
