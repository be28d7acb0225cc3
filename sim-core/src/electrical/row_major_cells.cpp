#include "row_major_cells.h"

#include <algorithm>

namespace sim_core::electrical {

RowMajorCells::RowMajorCells(const board::Board& board) {
  // Copy the cells out in slot order (one sequential pass over the map), then order them
  // by an LSD radix sort on the biased (y, x) key.
  struct Keyed {
    uint64_t key;
    uint32_t index;
  };
  const auto& map = board.cells();
  BigVector<Keyed> keys;
  BigVector<DenseCell> unsorted;
  keys.reserve(map.size());
  unsorted.reserve(map.size());
  for (const auto& entry : map) {
    const uint64_t y = static_cast<uint32_t>(entry.cell.y) ^ 0x80000000u;
    const uint64_t x = static_cast<uint32_t>(entry.cell.x) ^ 0x80000000u;
    keys.push_back({(y << 32) | x, static_cast<uint32_t>(unsorted.size())});
    unsorted.push_back(dense_cell(entry.cell, entry.value));
  }

  BigVector<Keyed> buffer(keys.size());
  std::vector<uint32_t> counts(65537);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const Keyed& k : keys) ++counts[((k.key >> shift) & 0xFFFF) + 1];
    // A digit every key shares (the high bits of nearby coordinates) needs no pass.
    if (!keys.empty() && counts[((keys[0].key >> shift) & 0xFFFF) + 1] == keys.size()) continue;
    for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    for (const Keyed& k : keys) buffer[counts[(k.key >> shift) & 0xFFFF]++] = k;
    keys.swap(buffer);
  }

  cells_.resize(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    cells_[i] = unsorted[keys[i].index];
    if (rows_.empty() || rows_.back().y != cells_[i].cell.y) {
      rows_.push_back({cells_[i].cell.y, static_cast<uint32_t>(i), static_cast<uint32_t>(i)});
    }
    rows_.back().end = static_cast<uint32_t>(i + 1);
  }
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
