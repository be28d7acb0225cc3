#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "board_test_util.h"
#include "sim_core/board/board_diff.h"
#include "sim_core/board/generate.h"

namespace sim_core::board::testing {
namespace {

// Brute force over both boards' cells, in (y, x) order.
std::vector<Cell> brute_force_changes(const Board& a, const Board& b) {
  std::vector<Cell> out;
  for (const auto& entry : a.cells()) {
    const BoardCell* other = b.get(entry.cell);
    if (other == nullptr || !(*other == entry.value)) out.push_back(entry.cell);
  }
  for (const auto& entry : b.cells()) {
    if (a.get(entry.cell) == nullptr) out.push_back(entry.cell);
  }
  std::sort(out.begin(), out.end(), row_major_less);
  return out;
}

// A random edit of every kind around the board's cells, as the editors produce them.
BoardEdit random_edit(std::mt19937& rng, const std::vector<Cell>& occupied) {
  const Cell c = occupied[rng() % occupied.size()];
  const Cell near = offset(c, static_cast<int32_t>(rng() % 5) - 2, static_cast<int32_t>(rng() % 5) - 2);
  switch (rng() % 6) {
    case 0: return edits::PaintMetalTrace{path_steps({near, neighbor(near, Direction::East)})};
    case 1: return edits::PaintSiliconTrace{SiliconKind::N, path_steps({near, neighbor(near, Direction::North)})};
    case 2: return edits::EraseLayer{c, EraseTarget::Metal, 0};
    case 3: return edits::DeleteCells{{c, near}};
    case 4: return edits::MoveCells{{c}, 0, 40};
    default: return edits::SetPort{near, Port{PortKind::Output, "out"}};
  }
}

TEST(BoardDiffTest, ChangedCellsAgreeWithBruteForceAfterRandomEdits) {
  const Board base = generate_board({20'000, true});
  std::vector<Cell> occupied;
  for (const auto& entry : base.cells()) occupied.push_back(entry.cell);
  std::mt19937 rng(3);
  for (int round = 0; round < 30; ++round) {
    Board edited = base;
    for (int i = 0; i < round % 6; ++i) (void)edited.apply_edit(random_edit(rng, occupied));
    const std::vector<Cell> changed = changed_cells(base, edited);
    EXPECT_EQ(changed, brute_force_changes(base, edited)) << round;
    EXPECT_EQ(changed_cells(edited, base), changed);
    EXPECT_EQ(base.cells() == edited.cells(), changed.empty());
  }
}

TEST(BoardDiffTest, BoardsBuiltApartCompareByContents) {
  const Board a = generate_board({5'000, false});
  const Board b = generate_board({5'000, false});
  EXPECT_TRUE(a.cells() == b.cells());
  EXPECT_TRUE(changed_cells(a, b).empty());
  EXPECT_EQ(changed_cells(Board{}, a).size(), a.size());

  Board c = b;
  metal(c, -7, -7, 0);
  expect_changed(c.erase_layer({-7, -7}, EraseTarget::Metal, 0), true);
  // Back to the same contents through different pages: still equal.
  EXPECT_TRUE(a.cells() == c.cells());
  EXPECT_TRUE(changed_cells(a, c).empty());
}

TEST(BoardDiffTest, RectangleOfTilesVisitsTheBoardsCellsThere) {
  Board b;
  metal(b, -1, -1, 0);
  metal(b, 0, 0, kEast);
  metal(b, 1, 0, kWest);
  metal(b, 16, 0, 0);
  metal(b, 0, 15, 0);
  std::vector<Cell> visited;
  for_each_cell_in_tiles(b, TileRect{0, 0, 0, 0}, [&visited](Cell c, const BoardCell& contents) {
    EXPECT_TRUE(contents.metal);
    visited.push_back(c);
  });
  EXPECT_EQ(visited, (std::vector<Cell>{{0, 0}, {1, 0}, {0, 15}}));
}

// What a copy-and-edit keeps of its own is the path to the one tile it touched.
TEST(BoardDiffTest, AnEditedCopySharesAllButTheTouchedTile) {
  const Board base = generate_board({200'000, false});
  Board edited = base;
  EXPECT_EQ(edited.memory_bytes_beyond(base), sizeof(Board));
  const Cell middle = [&] {
    std::vector<Cell> cells;
    for (const auto& entry : base.cells()) {
      if (entry.value.metal) cells.push_back(entry.cell);
    }
    std::sort(cells.begin(), cells.end(), row_major_less);
    return cells[cells.size() / 2];
  }();
  expect_changed(edited.erase_layer(middle, EraseTarget::Metal, 0), true);
  const size_t own = edited.memory_bytes_beyond(base);
  // One root, at most a few super-tiles and tiles (pruning may reach a neighbouring tile).
  EXPECT_LT(own, 40'000u);
  EXPECT_LT(own * 100, base.memory_bytes());
  EXPECT_EQ(changed_cells(base, edited).empty(), false);
}

}  // namespace
}  // namespace sim_core::board::testing
