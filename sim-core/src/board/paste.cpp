/*
 * Copies listed cells out of a board into a block whose lowest corner sits at (0, 0), and sets
 * such a block down on a board at an offset. A paste first looks for occupied landing cells and is
 * refused whole if it finds one, leaving the board untouched. Otherwise the shifted copies wait in
 * a list, where clashing port labels are renamed, before they enter the board and its revision
 * advances.
 */
#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "sim_core/board/block.h"
#include "sim_core/board/board.h"
#include "sim_core/board/port_labels.h"

namespace sim_core::board {

namespace {

// Port kinds are cast to and from indexes below this count, so a new kind needs it raised together
// with the starting values in `next`.
constexpr size_t kPortKindCount = 4;

// Renames the pasted ports whose labels a port of the board already uses, each to the
// next label of its kind past both boards' labels. Empty labels name nothing and stay.
void give_taken_labels_fresh_names(const Board& board, std::vector<std::pair<Cell, BoardCell>>& placed) {
  bool any_port = false;
  for (const auto& [c, contents] : placed) any_port = any_port || (contents.port && !contents.port->label.empty());
  if (!any_port) return;

  std::unordered_set<std::string> taken;
  std::array<uint32_t, kPortKindCount> next{1, 1, 1, 1};
  auto note_number = [&](const std::string& label) {
    for (size_t kind = 0; kind < kPortKindCount; ++kind) {
      const auto number = port_label_number(label, port_label_prefix(static_cast<PortKind>(kind)));
      if (number) next[kind] = std::max(next[kind], next_port_label_number(*number));
    }
  };
  for (const auto& entry : board.cells()) {
    if (!entry.value.port) continue;
    taken.insert(entry.value.port->label);
    note_number(entry.value.port->label);
  }
  // Pasted labels count too, so a fresh name cannot match one that stays. With I1 and I2 on the
  // board and I1 and I5 pasted, the next input number is 6: I1 becomes I6 and I5 is kept.
  for (const auto& [c, contents] : placed) {
    if (contents.port) note_number(contents.port->label);
  }
  for (auto& [c, contents] : placed) {
    if (!contents.port || contents.port->label.empty() || !taken.contains(contents.port->label)) continue;
    uint32_t& number = next[static_cast<size_t>(contents.port->kind)];
    contents.port->label = std::string(port_label_prefix(contents.port->kind)) + std::to_string(number);
    number = next_port_label_number(number);
  }
}

}  // namespace

std::optional<Cell> Board::paste_conflict(const Board& pasted, int32_t dx, int32_t dy) const {
  std::optional<Cell> conflict;
  pasted.cells().for_each_row_major([&](Cell c, const BoardCell&) {
    // Keeps the first conflict in the block's row-major order.
    if (conflict) return;
    const Cell t = cell::offset(c, dx, dy);
    if (get(t) != nullptr) conflict = t;
  });
  return conflict;
}

EditResult Board::paste_board(const Board& pasted, int32_t dx, int32_t dy) {
  if (pasted.size() == 0) return false;
  if (const std::optional<Cell> conflict = paste_conflict(pasted, dx, dy)) {
    return Unexpected<BoardEditError>{BoardEditError{BoardEditError::Kind::MoveConflict, *conflict}};
  }
  std::vector<std::pair<Cell, BoardCell>> placed;
  placed.reserve(pasted.size());
  pasted.cells().for_each_row_major(
      [&](Cell c, const BoardCell& contents) { placed.emplace_back(cell::offset(c, dx, dy), contents); });
  // Must run before the cells are stored: afterwards the board would hold the pasted labels itself
  // and each would count as taken.
  give_taken_labels_fresh_names(*this, placed);
  // As a duplicate does: the copies keep every bit, so a pasted wire joins a trace that
  // reaches toward it.
  for (auto& [t, contents] : placed) cells_.insert_or_assign(t, std::move(contents));
  advance_revision();
  return true;
}

Board copy_block(const Board& board, const std::vector<Cell>& cells) {
  std::vector<std::pair<Cell, const BoardCell*>> occupied;
  occupied.reserve(cells.size());
  Cell min{0, 0};
  for (Cell c : cells) {
    const BoardCell* contents = board.get(c);
    if (contents == nullptr) continue;
    // The first occupied cell seeds the corner, since starting from (0, 0) would leave a gap
    // before cells at positive coordinates. Occupied (3, 5) and (7, 2) give (3, 2), so they land
    // at (0, 3) and (4, 0).
    min = occupied.empty() ? c : Cell{std::min(min.x, c.x), std::min(min.y, c.y)};
    occupied.emplace_back(c, contents);
  }
  Board block;
  block.reserve(occupied.size());
  // Negated as unsigned because the lowest int32_t has no positive counterpart and signed negation
  // would overflow.
  const int32_t dx = static_cast<int32_t>(0u - static_cast<uint32_t>(min.x));
  const int32_t dy = static_cast<int32_t>(0u - static_cast<uint32_t>(min.y));
  for (const auto& [c, contents] : occupied) block.store(cell::offset(c, dx, dy), *contents);
  return block;
}

std::vector<Cell> block_cells_at(const Board& block, int32_t dx, int32_t dy) {
  std::vector<Cell> cells;
  cells.reserve(block.size());
  block.cells().for_each_row_major([&](Cell c, const BoardCell&) { cells.push_back(cell::offset(c, dx, dy)); });
  // Offsets that wrap past the edge of the grid break the row order.
  if (!std::is_sorted(cells.begin(), cells.end(), cell::row_major_less)) {
    std::sort(cells.begin(), cells.end(), cell::row_major_less);
  }
  return cells;
}

}  // namespace sim_core::board
