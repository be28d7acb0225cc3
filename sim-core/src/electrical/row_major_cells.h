#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/board/large_array_allocator.h"

namespace sim_core::electrical {

template <typename T>
using BigVector = board::LargeVector<T>;

inline constexpr uint32_t kNoIndex = std::numeric_limits<uint32_t>::max();

// One board cell copied out of the board.
struct DenseCell {
  cell::Cell cell;
  board::LayerSlot<board::Trace> metal;
  board::LayerSlot<board::Trace> metal_overlay;
  board::LayerSlot<board::SiliconTrace> silicon_primary;
  board::LayerSlot<board::SiliconTrace> silicon_overlay;
  bool via = false;
  const board::Port* port = nullptr;
};

inline DenseCell dense_cell(cell::Cell at, const board::BoardCell& c) {
  return DenseCell{
      at, c.metal, c.metal_overlay, c.silicon_primary, c.silicon_overlay, c.via, c.port ? &*c.port : nullptr};
}

// The board's cells in (y, x) order in one array. Compiling walks it front to back and
// finds neighbours by walking the rows instead of hashing: the visiting order depends
// only on the circuit, and memory is read in order.
class RowMajorCells {
 public:
  explicit RowMajorCells(const board::Board& board);

  size_t size() const { return cells_.size(); }
  const DenseCell& operator[](size_t i) const { return cells_[i]; }

  // Visits every cell in order with the indices of its neighbours East, North, West,
  // South (kNoIndex where unoccupied).
  template <typename Visit>
  void for_each_with_neighbors(Visit&& visit) const;

  // Visits every square of `1 << shift` cells that holds cells, with its key (the cell
  // coordinates shifted right) and its cells in (y, x) order.
  template <typename Visit>
  void for_each_square(int shift, Visit&& visit) const;

 private:
  struct Row {
    int32_t y;
    uint32_t begin;
    uint32_t end;
  };
  const Row* find_row(int32_t y) const;
  uint32_t find_in_row(const Row* row, int32_t x) const;

  BigVector<DenseCell> cells_;
  std::vector<Row> rows_;
};

template <typename Visit>
void RowMajorCells::for_each_with_neighbors(Visit&& visit) const {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  for (size_t r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    const int32_t y = row.y;
    // Neighbour rows, wrapping at the ends of the coordinate range as neighbours do.
    const Row* up =
        y == kMax ? find_row(kMin) : (r + 1 < rows_.size() && rows_[r + 1].y == y + 1 ? &rows_[r + 1] : nullptr);
    const Row* down = y == kMin ? find_row(kMax) : (r > 0 && rows_[r - 1].y == y - 1 ? &rows_[r - 1] : nullptr);
    uint32_t up_cursor = up ? up->begin : 0;
    uint32_t down_cursor = down ? down->begin : 0;
    auto advance = [this](const Row* other, uint32_t& cursor, int32_t x) -> uint32_t {
      if (other == nullptr) return kNoIndex;
      while (cursor < other->end && cells_[cursor].cell.x < x) ++cursor;
      return cursor < other->end && cells_[cursor].cell.x == x ? cursor : kNoIndex;
    };
    for (uint32_t i = row.begin; i < row.end; ++i) {
      const int32_t x = cells_[i].cell.x;
      std::array<uint32_t, 4> neighbors;
      neighbors[0] =
          x == kMax ? find_in_row(&row, kMin) : (i + 1 < row.end && cells_[i + 1].cell.x == x + 1 ? i + 1 : kNoIndex);
      neighbors[1] = advance(up, up_cursor, x);
      neighbors[2] =
          x == kMin ? find_in_row(&row, kMax) : (i > row.begin && cells_[i - 1].cell.x == x - 1 ? i - 1 : kNoIndex);
      neighbors[3] = advance(down, down_cursor, x);
      visit(i, neighbors);
    }
  }
}

template <typename Visit>
void RowMajorCells::for_each_square(int shift, Visit&& visit) const {
  std::vector<DenseCell> square;
  std::vector<uint32_t> cursor;
  std::vector<uint32_t> end;
  for (size_t r = 0; r < rows_.size();) {
    // The rows of one band of squares.
    const int32_t band = rows_[r].y >> shift;
    cursor.clear();
    end.clear();
    for (; r < rows_.size() && (rows_[r].y >> shift) == band; ++r) {
      cursor.push_back(rows_[r].begin);
      end.push_back(rows_[r].end);
    }
    while (true) {
      bool any = false;
      int32_t column = 0;
      for (size_t k = 0; k < cursor.size(); ++k) {
        if (cursor[k] == end[k]) continue;
        const int32_t c = cells_[cursor[k]].cell.x >> shift;
        if (!any || c < column) column = c;
        any = true;
      }
      if (!any) break;
      square.clear();
      for (size_t k = 0; k < cursor.size(); ++k) {
        while (cursor[k] < end[k] && (cells_[cursor[k]].cell.x >> shift) == column)
          square.push_back(cells_[cursor[k]++]);
      }
      visit(cell::Cell{column, band}, square);
    }
  }
}

}  // namespace sim_core::electrical
