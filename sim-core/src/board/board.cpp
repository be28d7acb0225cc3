/*
 * Carries out edits on a board, keeps its cell map free of empty cells and adds up the memory it
 * takes. apply_edit picks the member function that matches the edit and passes that function's
 * result back. store and take change one cell of the map and leave the revision alone, so a caller
 * that changes the board has to call advance_revision itself.
 */
#include "sim_core/board/board.h"

#include <limits>
#include <type_traits>

namespace sim_core::board {

void Board::advance_revision() {
  // Stops at the largest value instead of wrapping to 0, so a revision is never smaller than the
  // one it advanced from.
  if (revision_ != std::numeric_limits<uint64_t>::max()) ++revision_;
}

namespace {

size_t port_heap_bytes(const BoardCell& contents) {
  return contents.port ? sizeof(Port) + contents.port->label.capacity() : 0;
}

}  // namespace

size_t Board::memory_bytes() const { return sizeof(Board) + cells_.memory_bytes(port_heap_bytes); }

size_t Board::memory_bytes_beyond(const Board& other) const {
  return sizeof(Board) + cells_.memory_bytes_beyond(other.cells_, port_heap_bytes);
}

void Board::store(Cell c, BoardCell contents) {
  if (contents.empty()) {
    cells_.erase(c);
  } else {
    cells_.insert_or_assign(c, std::move(contents));
  }
}

BoardCell Board::take(Cell c) {
  const BoardCell* found = cells_.find(c);
  if (found == nullptr) return {};
  // Copied out first, since erasing the entry ends the object that found points to.
  BoardCell contents = *found;
  cells_.erase(c);
  return contents;
}

EditResult Board::apply_edit(const BoardEdit& edit) {
  return std::visit(
      [this](const auto& e) -> EditResult {
        using E = std::decay_t<decltype(e)>;
        // Paints the steps in order and stops at the first refusal; the steps before it stay
        // painted. Otherwise the result is true if at least one step changed the board, and false
        // for an empty list.
        auto paint_steps = [](const std::vector<TraceStep>& steps, auto&& paint) -> EditResult {
          bool changed = false;
          for (const TraceStep& step : steps) {
            EditResult result = paint(step);
            if (!result) return result;
            changed = changed || *result;
          }
          return changed;
        };
        if constexpr (std::is_same_v<E, edits::PaintMetalTrace>) {
          return paint_steps(e.steps, [this](const TraceStep& s) { return paint_metal_trace(s); });
        } else if constexpr (std::is_same_v<E, edits::PaintMetalBridgeTrace>) {
          return paint_steps(e.steps, [this](const TraceStep& s) { return paint_metal_bridge_trace(s); });
        } else if constexpr (std::is_same_v<E, edits::PaintSiliconTrace>) {
          return paint_steps(e.steps, [this, &e](const TraceStep& s) { return paint_silicon_trace(e.kind, s); });
        } else if constexpr (std::is_same_v<E, edits::PlaceVia>) {
          return place_via(e.cell);
        } else if constexpr (std::is_same_v<E, edits::SetPort>) {
          return set_port(e.cell, e.port);
        } else if constexpr (std::is_same_v<E, edits::RemovePort>) {
          return remove_port(e.cell);
        } else if constexpr (std::is_same_v<E, edits::EraseLayer>) {
          return erase_layer(e.cell, e.target, e.kind);
        } else if constexpr (std::is_same_v<E, edits::MoveCells>) {
          return move_cells(e.cells, e.dx, e.dy);
        } else if constexpr (std::is_same_v<E, edits::DeleteCells>) {
          return delete_cells(e.cells);
        } else if constexpr (std::is_same_v<E, edits::DuplicateCells>) {
          return duplicate_cells(e.cells, e.dx, e.dy);
        } else if constexpr (std::is_same_v<E, edits::RotateCells>) {
          return rotate_cells(e.cells, e.turn);
        } else if constexpr (std::is_same_v<E, edits::MirrorCells>) {
          return mirror_cells(e.cells);
        } else {
          // An edit type added to the variant without its own branch above fails to compile here.
          static_assert(std::is_same_v<E, edits::PasteBoard>);
          // A paste without a block counts as no change, not as a refusal.
          if (e.block == nullptr) return false;
          return paste_board(*e.block, e.dx, e.dy);
        }
      },
      edit);
}

}  // namespace sim_core::board
