/*
 * Tests TileMap against a std::map that receives the same operations, then compares lookups, size
 * and both iteration orders. Random cells cluster where tile arithmetic is delicate: around zero,
 * at super-tile borders and at the ends of int32_t. Further tests compare for_each_difference and
 * for_each_in_tiles with plain scans. The last one measures page sharing between copies in bytes.
 * Each map and its reference must be changed in step, or later comparisons mean nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "sim_core/board/tile_map.h"

namespace sim_core::board {
namespace {

using cell::Cell;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The reference: a std::map keyed in (y, x) order, the order row-major visits use.
using Reference = std::map<std::pair<int32_t, int32_t>, int>;

// Puts y first because std::pair compares its first member first, which gives the reference
// row-major order.
std::pair<int32_t, int32_t> key_of(Cell c) { return {c.y, c.x}; }

std::vector<std::pair<Cell, int>> row_major(const TileMap<int>& map) {
  std::vector<std::pair<Cell, int>> out;
  map.for_each_row_major([&out](Cell c, int v) { out.emplace_back(c, v); });
  return out;
}

std::vector<std::pair<Cell, int>> in_order(const Reference& reference) {
  std::vector<std::pair<Cell, int>> out;
  for (const auto& [key, value] : reference) out.emplace_back(Cell{key.second, key.first}, value);
  return out;
}

// Everything the map answers agrees with the reference: lookups, size, unordered and
// row-major iteration.
void expect_agrees(const TileMap<int>& map, const Reference& reference) {
  // The size check catches surplus entries that looking up the reference's keys would miss. A
  // failed ASSERT leaves only this helper, and the calling test runs on.
  ASSERT_EQ(map.size(), reference.size());
  for (const auto& [key, value] : reference) {
    const int* found = map.find({key.second, key.first});
    ASSERT_NE(found, nullptr) << key.second << "," << key.first;
    EXPECT_EQ(*found, value);
  }
  // emplace reports false for a key already present, so a cell visited twice is caught here even
  // if its value is the same.
  Reference visited;
  for (const auto& entry : map) {
    EXPECT_TRUE(visited.emplace(key_of(entry.cell), entry.value).second) << "visited twice";
  }
  EXPECT_EQ(visited, reference);
  EXPECT_EQ(row_major(map), in_order(reference));
}

// Cells from a few clusters: around the origin across tile and super-tile borders, and
// at the four ends of the coordinate range.
Cell random_cell(std::mt19937& rng) {
  static const Cell kCentres[] = {{0, 0}, {kMin, kMin}, {kMax, kMax}, {kMin, kMax}, {kMax, kMin}, {256, -256}};
  const Cell centre = kCentres[rng() % std::size(kCentres)];
  // Both bounds are inclusive. A span of 81 cells per axis crosses several 16-cell tile borders in
  // each cluster.
  std::uniform_int_distribution<int32_t> spread(-40, 40);
  return cell::offset(centre, spread(rng), spread(rng));
}

// Random inserts, erasures and copies: every copy keeps its own contents whatever is
// done to the others, and equality agrees with the references.
TEST(TileMapTest, CopiesStayIndependentUnderRandomOperations) {
  // Fixed seeds let a failing sequence be repeated.
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    // The two vectors run in parallel: references[i] always describes maps[i], so copies and
    // removals are done on both at the same index.
    std::vector<TileMap<int>> maps(1);
    std::vector<Reference> references(1);
    for (int step = 0; step < 6000; ++step) {
      const size_t i = rng() % maps.size();
      const uint32_t action = rng() % 16;
      // When the limit of eight maps blocks a copy, or a single map blocks a removal, the action
      // falls through to the erase branch. Otherwise 5 of 16 actions erase and 9 insert, so the
      // maps tend to fill up.
      if (action == 0 && maps.size() < 8) {
        maps.push_back(maps[i]);
        references.push_back(references[i]);
      } else if (action == 1 && maps.size() > 1) {
        // Destroys one map while others may still share its pages, and those must keep their
        // contents.
        maps.erase(maps.begin() + static_cast<std::ptrdiff_t>(i));
        references.erase(references.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (action < 7) {
        const Cell c = random_cell(rng);
        EXPECT_EQ(maps[i].erase(c), references[i].erase(key_of(c)) == 1);
      } else {
        const Cell c = random_cell(rng);
        const int value = static_cast<int>(rng() % 4);  // repeats store what is there
        maps[i].insert_or_assign(c, value);
        references[i][key_of(c)] = value;
      }
      if (step % 500 == 0) {
        for (size_t j = 0; j < maps.size(); ++j) expect_agrees(maps[j], references[j]);
      }
    }
    for (size_t j = 0; j < maps.size(); ++j) {
      SCOPED_TRACE(j);
      expect_agrees(maps[j], references[j]);
      // Compares every pair in both directions, including each map with itself.
      for (size_t k = 0; k < maps.size(); ++k) EXPECT_EQ(maps[j] == maps[k], references[j] == references[k]);
    }
  }
}

TEST(TileMapTest, CellsAtTheEndsOfTheRangeKeepTheirPlaceAndOrder) {
  // The cells sit on either side of borders: 15 and 16 for tiles, 256 and -257 for super-tiles,
  // and kMin and kMax for the range. Each one's index serves as its value, so mixed-up cells are
  // noticed.
  const std::vector<Cell> cells = {{kMin, kMin}, {kMax, kMin}, {-1, -1},  {0, -1},   {-16, 0},
                                   {15, 0},      {16, 0},      {kMin, 0}, {kMax, 0}, {kMin, kMax},
                                   {kMax, kMax}, {-257, 255},  {256, 256}};
  TileMap<int> map;
  Reference reference;
  for (size_t i = 0; i < cells.size(); ++i) {
    map.insert_or_assign(cells[i], static_cast<int>(i));
    reference[key_of(cells[i])] = static_cast<int>(i);
  }
  expect_agrees(map, reference);
  EXPECT_EQ(map.find({kMin + 1, kMin}), nullptr);
  EXPECT_EQ(map.find({kMax, kMax - 1}), nullptr);
  for (Cell c : cells) EXPECT_TRUE(map.erase(c));
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.begin(), map.end());
}

TEST(TileMapTest, TileCoordinatesRoundTowardMinusInfinity) {
  // Negative cells tell flooring from truncation: -17 / 16 truncates to -1, but the tile is -2.
  // The last two cases show that tiles run from -(2^27) to 2^27 - 1.
  const struct {
    int32_t cell;
    int32_t tile;
  } cases[] = {{0, 0}, {15, 0}, {16, 1}, {-1, -1}, {-16, -1}, {-17, -2}, {kMax, (1 << 27) - 1}, {kMin, -(1 << 27)}};
  for (const auto& c : cases) EXPECT_EQ(tile_coordinate(c.cell), c.tile) << c.cell;
}

// Brute force: every key of either reference whose values differ.
std::vector<std::pair<int32_t, int32_t>> brute_force_difference(const Reference& a, const Reference& b) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const auto& [key, value] : a) {
    auto found = b.find(key);
    if (found == b.end() || found->second != value) out.push_back(key);
  }
  // Changed values were found by the first loop, so this one adds just the keys missing from a,
  // and no key is listed twice.
  for (const auto& [key, value] : b) {
    if (!a.contains(key)) out.push_back(key);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(TileMapTest, DifferenceAgreesWithBruteForce) {
  std::mt19937 rng(11);
  TileMap<int> base;
  Reference base_reference;
  for (int i = 0; i < 3000; ++i) {
    const Cell c = random_cell(rng);
    base.insert_or_assign(c, i % 5);
    base_reference[key_of(c)] = i % 5;
  }
  for (int round = 0; round < 40; ++round) {
    // A copy edited a little (the history's case), or a map built apart (no sharing).
    TileMap<int> other = round % 4 == 3 ? TileMap<int>{} : base;
    Reference other_reference = round % 4 == 3 ? Reference{} : base_reference;
    // Round 0 makes no edits, so it also covers an unchanged copy, which must yield no
    // differences.
    const int edits = round % 4 == 3 ? 500 : round;
    for (int i = 0; i < edits; ++i) {
      const Cell c = random_cell(rng);
      if (rng() % 3 == 0) {
        other.erase(c);
        other_reference.erase(key_of(c));
      } else {
        other.insert_or_assign(c, static_cast<int>(rng() % 5));
        // Reads the stored value back so that the random number is drawn once and both sides hold
        // the same value.
        other_reference[key_of(c)] = *other.find(c);
      }
    }
    std::vector<std::pair<int32_t, int32_t>> found;
    EXPECT_TRUE(for_each_difference(base, other, [&found](Cell c) {
      found.push_back(key_of(c));
      return true;
    }));
    // The visit order is not under test, so both lists are sorted. Sorting keeps duplicates, so a
    // cell reported twice still fails the comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, brute_force_difference(base_reference, other_reference)) << round;
    EXPECT_EQ(base == other, found.empty());
  }
}

TEST(TileMapTest, RectangleOfTilesVisitsExactlyItsCellsInOrder) {
  std::mt19937 rng(5);
  TileMap<int> map;
  for (int i = 0; i < 4000; ++i) map.insert_or_assign(random_cell(rng), i);
  const std::vector<std::pair<Cell, int>> all = row_major(map);
  // Bounds are tile coordinates, x0, y0, x1, y1, inclusive at both ends. The second rectangle
  // covers cells x -48 to 47 and y -48 to 31.
  const TileRect rects[] = {
      {0, 0, 0, 0},
      {-3, -3, 2, 1},
      {-(1 << 27), -(1 << 27), (1 << 27) - 1, (1 << 27) - 1},  // everything
      {(1 << 27) - 1, (1 << 27) - 1, (1 << 27) - 1, (1 << 27) - 1},
      {-(1 << 27), 0, -(1 << 27) + 4, (1 << 27) - 1},
      {14, -20, 18, -14},
      {5, 5, 4, 5},  // empty
  };
  for (const TileRect& rect : rects) {
    std::vector<std::pair<Cell, int>> expected;
    // Filtering the full row-major list keeps its order, so the comparison below checks the order
    // of the visit as well as its cells.
    for (const auto& [c, v] : all) {
      const Cell t = tile_of(c);
      if (t.x >= rect.x0 && t.x <= rect.x1 && t.y >= rect.y0 && t.y <= rect.y1) expected.emplace_back(c, v);
    }
    std::vector<std::pair<Cell, int>> visited;
    map.for_each_in_tiles(rect, [&visited](Cell c, int v) { visited.emplace_back(c, v); });
    EXPECT_EQ(visited, expected) << rect.x0 << "," << rect.y0 << " " << rect.x1 << "," << rect.y1;
  }
}

// An int owns no heap memory, so each value adds nothing beyond its page.
auto no_heap = [](int) { return size_t{0}; };

// A copy shares every page; one change then costs the pages on its path, not the map.
TEST(TileMapTest, ACopyAndOneChangeCostAboutOneTile) {
  TileMap<int> map;
  for (int32_t y = 0; y < 512; ++y) {
    for (int32_t x = 0; x < 512; ++x) map.insert_or_assign({x, y}, x ^ y);
  }
  const size_t whole = map.memory_bytes(no_heap);
  TileMap<int> copy = map;
  EXPECT_EQ(copy.memory_bytes_beyond(map, no_heap), 0u);
  // x ^ y is never negative for these coordinates, so -1 is sure to differ from the stored 0 and
  // force a write.
  copy.insert_or_assign({300, 300}, -1);
  const size_t tile = 256 * sizeof(int);
  const size_t super_tile = 256 * sizeof(TileMap<int>::TilePtr);
  const size_t path = copy.memory_bytes_beyond(map, no_heap);
  EXPECT_GE(path, tile + super_tile);
  EXPECT_LE(path, tile + super_tile + 2048);  // and two page headers and the small root
  // The map has 32 x 32 tiles, about 1 MiB of values with 4-byte ints, so a path of a few KiB
  // stays below one percent.
  EXPECT_LT(path * 100, whole);
  // The original still holds its own page on that path, and nothing else of its own.
  EXPECT_EQ(map.memory_bytes_beyond(copy, no_heap), path);
  EXPECT_EQ(*map.find({300, 300}), 300 ^ 300);
  // Storing what is already there copies nothing.
  TileMap<int> same = map;
  same.insert_or_assign({7, 9}, 7 ^ 9);
  EXPECT_EQ(same.memory_bytes_beyond(map, no_heap), 0u);
}

}  // namespace
}  // namespace sim_core::board
