/*
 * Copies a board into one flat array of cells with an index of its rows, so that a cell can be
 * found by two binary searches, first for its row and then for its x within that row.
 */
#include "row_major_cells.h"

#include <algorithm>

namespace sim_core::electrical {

RowMajorCells::RowMajorCells(const board::Board& board) {
  // The board hands its cells out tile row by tile row, already in (y, x) order.
  cells_.reserve(board.size());
  board.cells().for_each_row_major([this](cell::Cell c, const board::BoardCell& contents) {
    const uint32_t i = static_cast<uint32_t>(cells_.size());
    // A row is opened when y changes and its end moves with each cell, so empty rows have no entry
    // and a stored row holds at least one cell.
    if (rows_.empty() || rows_.back().y != c.y) rows_.push_back({c.y, i, i});
    rows_.back().end = i + 1;
    cells_.push_back(dense_cell(c, contents));
  });
}

const RowMajorCells::Row* RowMajorCells::find_row(int32_t y) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), y, [](const Row& r, int32_t v) { return r.y < v; });
  return it != rows_.end() && it->y == y ? &*it : nullptr;
}

uint32_t RowMajorCells::find_in_row(const Row* row, int32_t x) const {
  if (row == nullptr) return kNoIndex;
  auto begin = cells_.begin() + row->begin;
  auto end = cells_.begin() + row->end;
  auto it = std::lower_bound(begin, end, x, [](const DenseCell& c, int32_t v) { return c.cell.x < v; });
  return it != end && it->cell.x == x ? static_cast<uint32_t>(it - cells_.begin()) : kNoIndex;
}

}  // namespace sim_core::electrical
