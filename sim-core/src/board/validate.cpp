/*
 * Dry-runs a batch of edits without changing the real board. It gathers the cells the edits name,
 * copies their contents to a scratch board and applies the edits there in order, so later edits
 * see the effects of earlier ones.
 */
#include <type_traits>
#include <vector>

#include "sim_core/board/board.h"

namespace sim_core::board {

namespace {

// Every cell an edit can read or write.
void collect_touched_cells(const BoardEdit& edit, std::vector<Cell>& touched) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (requires { e.steps; }) {
          for (const TraceStep& step : e.steps) touched.push_back(step.cell);
        } else if constexpr (std::is_same_v<E, edits::MoveCells> || std::is_same_v<E, edits::DuplicateCells>) {
          for (Cell c : e.cells) {
            touched.push_back(c);
            // Targets are needed as well as sources, or an occupied target would look free on the
            // scratch board.
            touched.push_back(cell::offset(c, e.dx, e.dy));
          }
        } else if constexpr (std::is_same_v<E, edits::DeleteCells>) {
          touched.insert(touched.end(), e.cells.begin(), e.cells.end());
        } else {
          touched.push_back(e.cell);
        }
      },
      edit);
}

}  // namespace

EditResult Board::validate_edits(const std::vector<BoardEdit>& batch) const {
  std::vector<Cell> touched;
  for (const BoardEdit& edit : batch) collect_touched_cells(edit, touched);

  Board scratch;
  scratch.cells_.reserve(touched.size());
  for (Cell c : touched) {
    // Written straight into the map, not through an edit, so the copying itself does not advance
    // the revision tested at the end.
    if (const BoardCell* contents = get(c)) scratch.cells_.insert_or_assign(c, *contents);
  }
  for (const BoardEdit& edit : batch) {
    EditResult result = scratch.apply_edit(edit);
    // The first refusal ends the batch and is returned as is.
    if (!result) return result;
  }
  return scratch.revision() != 0;
}

}  // namespace sim_core::board
