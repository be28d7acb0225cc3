/*
 * Tests the basics that board editing builds on: direction arithmetic with wrapping coordinates,
 * axis classification, revision limits, connection queries across layers, error text and the size
 * of a cell.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "board_test_util.h"
#include "sim_core/board/topology.h"

namespace sim_core::board::testing {
namespace {

TEST(DirectionTest, IndicesBitsOppositesAndNeighbours) {
  struct Case {
    Direction d;
    Connections bit;
    Direction opposite;
    Cell neighbour_of_origin;
  };
  // The bits double in the order East, North, West, South, and North means y + 1.
  const Case cases[] = {
      {Direction::East, 1, Direction::West, {1, 0}},
      {Direction::North, 2, Direction::South, {0, 1}},
      {Direction::West, 4, Direction::East, {-1, 0}},
      {Direction::South, 8, Direction::North, {0, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bit_of(c.d), c.bit);
    EXPECT_EQ(opposite(c.d), c.opposite);
    EXPECT_EQ(neighbor({0, 0}, c.d), c.neighbour_of_origin);
  }
}

TEST(DirectionTest, NeighboursWrapAtTheEndsOfTheRange) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(neighbor({kMax, 0}, Direction::East), (Cell{kMin, 0}));
  EXPECT_EQ(neighbor({0, kMin}, Direction::South), (Cell{0, kMax}));
  // Two steps east from kMax land on kMin and then kMin + 1, while the single step in y lands on
  // kMin.
  EXPECT_EQ(offset({kMax, kMax}, 2, 1), (Cell{kMin + 1, kMin}));
}

TEST(AxisTest, ClassifiesConnectionSets) {
  // An empty set counts as horizontal, so axis_of can't tell a dot from a horizontal trace;
  // is_straight can, being false for 0.
  EXPECT_EQ(axis_of(0), Axis::Horizontal);
  EXPECT_EQ(axis_of(kEast), Axis::Horizontal);
  EXPECT_EQ(axis_of(EW), Axis::Horizontal);
  EXPECT_EQ(axis_of(NS), Axis::Vertical);
  EXPECT_EQ(axis_of(kSouth), Axis::Vertical);
  // One bit on each axis makes the set mixed, whereas opposite bits stay on a single axis.
  EXPECT_EQ(axis_of(kNorth | kEast), Axis::Mixed);
  EXPECT_FALSE(is_straight(0));
  EXPECT_TRUE(is_straight(kNorth));
}

TEST(BoardTest, NewBoardIsEmptyAtRevisionZero) {
  Board b;
  EXPECT_EQ(b.revision(), 0u);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.get({0, 0}), nullptr);
}

TEST(BoardTest, RevisionSaturates) {
  Board b;
  b.set_revision(std::numeric_limits<uint64_t>::max());
  // Painting would normally raise the revision; at the maximum it has to stay put instead of
  // wrapping to 0.
  metal(b, 0, 0, kEast);
  EXPECT_EQ(b.revision(), std::numeric_limits<uint64_t>::max());
}

TEST(TopologyTest, CrossingCellConnectsMetalInAllFourDirections) {
  Board b;
  metal(b, 0, 0, EW);
  bridge(b, 0, 0, NS);
  // East and West come from the metal and North and South from the bridge, so the query must
  // consult both layers.
  for (Direction d : kDirections) EXPECT_TRUE(board_cell_has_metal_connection(*b.get({0, 0}), d));
}

TEST(TopologyTest, SiliconConnectionRespectsKind) {
  Board b;
  silicon(b, SiliconKind::N, 0, 0, EW);
  silicon(b, SiliconKind::P, 0, 0, NS);
  const BoardCell& cell = *b.get({0, 0});
  EXPECT_TRUE(board_cell_has_silicon_connection(cell, SiliconKind::N, Direction::East));
  // N does reach east in this cell, so an answer that ignored the kind would wrongly be true for
  // P.
  EXPECT_FALSE(board_cell_has_silicon_connection(cell, SiliconKind::P, Direction::East));
  EXPECT_TRUE(board_cell_has_silicon_connection(cell, SiliconKind::P, Direction::South));
  EXPECT_FALSE(board_cell_has_silicon_connection(cell, SiliconKind::N, Direction::North));
}

TEST(BoardEditErrorTest, DebugFormNamesVariantAndCell) {
  EXPECT_EQ(refusal(BoardEditError::Kind::InvalidVia, 3, -2).debug_string(),
            "InvalidVia { cell: Cell { x: 3, y: -2 } }");
  EXPECT_EQ(refusal(BoardEditError::Kind::InvalidSiliconPortOverlap, 0, 0).debug_string(),
            "InvalidSiliconPortOverlap { cell: Cell { x: 0, y: 0 } }");
  // The lowest int32_t is written as a subtraction because 2147483648 doesn't fit in an int before
  // the minus sign applies.
  EXPECT_EQ(refusal(BoardEditError::Kind::MoveConflict, -2147483647 - 1, 7).debug_string(),
            "MoveConflict { cell: Cell { x: -2147483648, y: 7 } }");
}

TEST(BoardCellTest, StaysSmall) {
  // The cell map's memory budget depends on this.
  EXPECT_LE(sizeof(BoardCell), 16u);
}

}  // namespace
}  // namespace sim_core::board::testing
