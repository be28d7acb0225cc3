/*
 * Tests CellMap by running it side by side with std::map, and checks that changing a copy leaves
 * the source alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "sim_core/board/cell_map.h"

namespace sim_core::board {
namespace {

using cell::Cell;

// Random inserts and erasures against std::map: exercises growth and the backward
// shift that keeps probe runs without holes.
TEST(CellMapTest, AgreesWithReferenceMapUnderRandomOperations) {
  CellMap<int> map;
  std::map<std::pair<int, int>, int> reference;
  std::mt19937 rng(7);
  // This range has 81 * 81 = 6561 cells for 20000 operations, so many of them overwrite or erase a
  // cell that is already present.
  std::uniform_int_distribution<int> coord(-40, 40);
  for (int i = 0; i < 20000; ++i) {
    const Cell c{coord(rng), coord(rng)};
    const auto key = std::make_pair(c.x, c.y);
    if (rng() % 3 == 0) {
      // erase has to report whether the cell was there, just as the reference does with its count
      // of 0 or 1.
      EXPECT_EQ(map.erase(c), reference.erase(key) == 1);
    } else {
      map.insert_or_assign(c, i);
      reference[key] = i;
    }
  }
  ASSERT_EQ(map.size(), reference.size());
  for (const auto& [key, value] : reference) {
    const int* found = map.find({key.first, key.second});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, value);
  }
  size_t visited = 0;
  // Lookups alone would not notice a faulty iteration: at() throws on a cell the reference lacks,
  // and the count exposes skipped or repeated entries.
  for (const auto& entry : map) {
    EXPECT_EQ(reference.at({entry.cell.x, entry.cell.y}), entry.value);
    ++visited;
  }
  EXPECT_EQ(visited, reference.size());
}

TEST(CellMapTest, CopiesAreIndependent) {
  CellMap<int> a;
  a.insert_or_assign({1, 2}, 3);
  CellMap<int> b = a;
  b.insert_or_assign({1, 2}, 4);
  b.erase({1, 2});
  EXPECT_EQ(*a.find({1, 2}), 3);
  EXPECT_EQ(b.find({1, 2}), nullptr);
  EXPECT_TRUE(b.empty());
}

}  // namespace
}  // namespace sim_core::board
