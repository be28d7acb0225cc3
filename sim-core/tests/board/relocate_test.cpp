#include <gtest/gtest.h>

#include "board_test_util.h"

namespace sim_core::board::testing {
namespace {

using K = BoardEditError::Kind;

Board metal_line() {
  Board b;
  metal(b, 0, 0, kEast);
  metal(b, 1, 0, EW);
  metal(b, 2, 0, kWest);
  return b;
}

TEST(MoveCellsTest, MovedPairKeepsItsLinkAndLosesTheOutsideOne) {
  Board b = metal_line();
  const uint64_t revision = b.revision();
  expect_changed(b.apply_edit(edits::MoveCells{{at(0, 0), at(1, 0)}, 0, 1}), true);
  EXPECT_EQ(b.revision(), revision + 1);
  EXPECT_EQ(metal_of(b, 0, 1), kEast);
  EXPECT_EQ(metal_of(b, 1, 1), kWest);
  EXPECT_EQ(metal_of(b, 2, 0), 0);
  EXPECT_EQ(b.get({0, 0}), nullptr);
  EXPECT_EQ(b.get({1, 0}), nullptr);
}

TEST(MoveCellsTest, OutsideLinkSurvivesWhereTheNewNeighbourLinksBack) {
  // (0,0) is linked to (1,0); at its destination (0,1) the cell (1,1) offers a bit back.
  Board b;
  metal(b, 0, 0, kEast);
  metal(b, 1, 0, kWest | kNorth);
  metal(b, 1, 1, kSouth | kWest);
  expect_changed(b.apply_edit(edits::MoveCells{{at(0, 0)}, 0, 1}), true);
  EXPECT_EQ(metal_of(b, 0, 1), kEast);
  EXPECT_EQ(metal_of(b, 1, 0), kNorth);  // lost the bit toward the vacated cell
  EXPECT_EQ(metal_of(b, 1, 1), kSouth | kWest);
}

TEST(MoveCellsTest, AlreadyOneSidedBitsStay) {
  Board b;
  metal(b, 0, 0, kEast | kNorth);  // nothing links back from (1,0) or (0,1)
  expect_changed(b.apply_edit(edits::MoveCells{{at(0, 0)}, 5, 5}), true);
  EXPECT_EQ(metal_of(b, 5, 5), kEast | kNorth);
}

TEST(MoveCellsTest, ConflictsAndNoOps) {
  Board b = metal_line();
  const Board before = b;
  expect_refused(b.apply_edit(edits::MoveCells{{at(0, 0)}, 2, 0}), refusal(K::MoveConflict, 2, 0));
  EXPECT_EQ(b.revision(), before.revision());
  EXPECT_EQ(metal_of(b, 0, 0), kEast);
  // Landing on cells that only selected cells occupy is fine.
  expect_changed(b.apply_edit(edits::MoveCells{{at(0, 0), at(1, 0), at(2, 0)}, 1, 0}), true);
  EXPECT_EQ(metal_of(b, 1, 0), kEast);
  EXPECT_EQ(metal_of(b, 2, 0), EW);
  EXPECT_EQ(metal_of(b, 3, 0), kWest);
  EXPECT_EQ(b.get({0, 0}), nullptr);

  const uint64_t revision = b.revision();
  expect_changed(b.apply_edit(edits::MoveCells{{}, 1, 0}), false);
  expect_changed(b.apply_edit(edits::MoveCells{{at(1, 0)}, 0, 0}), false);
  expect_changed(b.apply_edit(edits::MoveCells{{at(9, 9)}, 1, 0}), false);
  EXPECT_EQ(b.revision(), revision);
}

TEST(MoveCellsTest, CarriesEveryLayerAndThePort) {
  Board b;
  metal(b, 0, 0, EW);
  silicon(b, SiliconKind::N, 0, 0, EW);
  via(b, 0, 0);
  port(b, 1, 0, PortKind::Input, "A");
  metal(b, 1, 0, kWest);
  const BoardCell via_cell = *b.get({0, 0});
  const BoardCell port_cell = *b.get({1, 0});
  expect_changed(b.apply_edit(edits::MoveCells{{at(0, 0), at(1, 0)}, -3, 4}), true);
  // The via cell's east link went along; its west bit was one-sided and stays.
  EXPECT_EQ(*b.get({-3, 4}), via_cell);
  EXPECT_EQ(*b.get({-2, 4}), port_cell);
  EXPECT_EQ(b.size(), 2u);
}

TEST(DuplicateCellsTest, CopiesKeepEveryBitAndNeverOverwrite) {
  Board b = metal_line();
  const uint64_t revision = b.revision();
  expect_changed(b.apply_edit(edits::DuplicateCells{{at(0, 0), at(1, 0)}, 0, 2}), true);
  EXPECT_EQ(b.revision(), revision + 1);
  EXPECT_EQ(metal_of(b, 0, 2), kEast);
  EXPECT_EQ(metal_of(b, 1, 2), EW);  // one-sided toward (2,2)
  EXPECT_EQ(metal_of(b, 1, 0), EW);  // originals untouched
  EXPECT_EQ(b.size(), 5u);

  // An offset smaller than the selection lands a copy on a selected cell.
  expect_refused(b.apply_edit(edits::DuplicateCells{{at(0, 0), at(1, 0)}, 1, 0}), refusal(K::MoveConflict, 1, 0));
  expect_changed(b.apply_edit(edits::DuplicateCells{{at(4, 4)}, 1, 0}), false);
  expect_changed(b.apply_edit(edits::DuplicateCells{{at(0, 0)}, 0, 0}), false);
}

}  // namespace
}  // namespace sim_core::board::testing
