#include <gtest/gtest.h>

#include "board_test_util.h"
#include "sim_core/board/block.h"

namespace sim_core::board::testing {
namespace {

using K = BoardEditError::Kind;

std::vector<Cell> all_cells(const Board& b) { return block_cells_at(b, 0, 0); }

// An L of metal with a bridge crossing, an N/P transistor, a via and a port: every kind
// of layer that has to follow a turn. Spans 4 columns and 3 rows from (10, 20).
Board mixed_fixture() {
  Board b;
  metal_path(b, {at(10, 20), at(11, 20), at(12, 20), at(12, 21)});
  metal(b, 11, 19, kNorth);
  metal(b, 11, 21, kSouth);
  bridge(b, 11, 20, NS);
  silicon_path(b, SiliconKind::N, {at(13, 20), at(13, 21), at(13, 22)});
  silicon(b, SiliconKind::P, 13, 21, EW);
  metal(b, 13, 20, 0);
  via(b, 13, 20);
  port(b, 10, 22, PortKind::Input, "A");
  return b;
}

TEST(TurnCellsTest, ClockwiseTurnsPositionsAndEveryLayer) {
  Board b;
  metal_path(b, {at(0, 0), at(0, 1)});  // a vertical pair, North from (0, 0)
  silicon(b, SiliconKind::N, 1, 0, EW);
  silicon(b, SiliconKind::P, 1, 0, NS);
  expect_changed(b.apply_edit(edits::RotateCells{all_cells(b), Turn::Clockwise}), true);
  // The box (0..1, 0..1) keeps its lowest corner; what ran North now runs East.
  EXPECT_EQ(metal_of(b, 0, 1), kEast);
  EXPECT_EQ(metal_of(b, 1, 1), kWest);
  const BoardCell* transistor = b.get({0, 0});
  ASSERT_NE(transistor, nullptr);
  EXPECT_EQ(transistor->silicon_primary->connections, NS);
  EXPECT_EQ(transistor->silicon_primary->kind, SiliconKind::N);
  ASSERT_TRUE(transistor->silicon_overlay.has_value());
  EXPECT_EQ(transistor->silicon_overlay->connections, EW);
}

TEST(TurnCellsTest, FourTurnsOrTwoMirrorsGiveBackTheStart) {
  struct Case {
    const char* name;
    BoardEdit edit;
    int repeats;
  };
  const Board start = mixed_fixture();
  const std::vector<Cell> cells = all_cells(start);
  const Case cases[] = {
      {"clockwise", edits::RotateCells{cells, Turn::Clockwise}, 4},
      {"anticlockwise", edits::RotateCells{cells, Turn::Anticlockwise}, 4},
      {"mirror", edits::MirrorCells{cells}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b = start;
    for (int i = 0; i < c.repeats; ++i) {
      // Each step lists the cells where they now lie.
      BoardEdit step = c.edit;
      std::visit(
          [&](auto& e) {
            if constexpr (requires { e.cells; }) e.cells = all_cells(b);
          },
          step);
      expect_changed(b.apply_edit(step), true);
      if (i + 1 < c.repeats) {
        EXPECT_FALSE(b.cells() == start.cells());
      }
    }
    EXPECT_TRUE(b.cells() == start.cells());
  }
}

TEST(TurnCellsTest, ClockwiseThenAnticlockwiseAndNonSquareBox) {
  Board b = mixed_fixture();
  const Board start = b;
  expect_changed(b.apply_edit(edits::RotateCells{all_cells(b), Turn::Clockwise}), true);
  // The box is 10..13 by 19..22; the bridge's crossing (11, 20) goes to (11, 21).
  ASSERT_NE(b.get({11, 21}), nullptr);
  EXPECT_EQ(b.get({11, 21})->metal->connections, NS);
  EXPECT_EQ(b.get({11, 21})->metal_overlay->connections, EW);
  // The port at (10, 22), top left, lands at the top right (13, 22).
  ASSERT_NE(b.get({13, 22}), nullptr);
  ASSERT_TRUE(b.get({13, 22})->port.has_value());
  EXPECT_EQ(b.get({13, 22})->port->label, "A");
  expect_changed(b.apply_edit(edits::RotateCells{all_cells(b), Turn::Anticlockwise}), true);
  EXPECT_TRUE(b.cells() == start.cells());

  Board wide;
  metal_path(wide, {at(0, 0), at(1, 0), at(2, 0)});
  expect_changed(wide.apply_edit(edits::RotateCells{all_cells(wide), Turn::Clockwise}), true);
  EXPECT_EQ(metal_of(wide, 0, 2), kSouth);
  EXPECT_EQ(metal_of(wide, 0, 1), NS);
  EXPECT_EQ(metal_of(wide, 0, 0), kNorth);
  EXPECT_EQ(wide.size(), 3u);
}

TEST(TurnCellsTest, MirrorSwapsEastAndWest) {
  Board b;
  metal_path(b, {at(0, 0), at(1, 0), at(1, 1)});
  port(b, 0, 1, PortKind::Output, "Q");
  expect_changed(b.apply_edit(edits::MirrorCells{all_cells(b)}), true);
  EXPECT_EQ(metal_of(b, 1, 0), kWest);
  EXPECT_EQ(metal_of(b, 0, 0), kEast | kNorth);
  EXPECT_EQ(metal_of(b, 0, 1), kSouth);
  ASSERT_TRUE(b.get({1, 1})->port.has_value());
}

TEST(TurnCellsTest, LandingOnAnUnselectedCellRefusesTheWholeEdit) {
  Board b;
  metal_path(b, {at(0, 0), at(1, 0), at(2, 0)});
  metal(b, 0, 2, 0);  // not selected, where the turned line's end would land
  const Board before = b;
  const std::vector<Cell> line{at(0, 0), at(1, 0), at(2, 0)};
  const EditResult validated = b.validate_edits({edits::RotateCells{line, Turn::Clockwise}});
  expect_refused(validated, refusal(K::MoveConflict, 0, 2));
  expect_refused(b.apply_edit(edits::RotateCells{line, Turn::Clockwise}), refusal(K::MoveConflict, 0, 2));
  EXPECT_TRUE(b.cells() == before.cells());
  EXPECT_EQ(b.revision(), before.revision());
}

TEST(TurnCellsTest, OutsideLinksAreTrimmedUnlessTheNewNeighbourLinksBack) {
  // A horizontal pair (0,0)-(1,0) linked on to (2,0), which stays behind.
  Board b;
  metal_path(b, {at(0, 0), at(1, 0), at(2, 0)});
  expect_changed(b.apply_edit(edits::RotateCells{{at(0, 0), at(1, 0)}, Turn::Anticlockwise}), true);
  // The pair now stands upright at (0, 0)-(0, 1); nothing is beside the bit that pointed at
  // (2, 0), so it goes on both sides.
  EXPECT_EQ(metal_of(b, 0, 0), kNorth);
  EXPECT_EQ(metal_of(b, 0, 1), kSouth);
  EXPECT_EQ(metal_of(b, 2, 0), 0);
}

TEST(TurnCellsTest, EmptyAndUnoccupiedListsChangeNothing) {
  Board b;
  metal(b, 0, 0, kEast);
  expect_changed(b.apply_edit(edits::RotateCells{{}, Turn::Clockwise}), false);
  expect_changed(b.apply_edit(edits::MirrorCells{{at(5, 5)}}), false);
  expect_changed(b.validate_edits({edits::MirrorCells{{at(5, 5)}}}), false);
  EXPECT_EQ(b.revision(), 1u);
}

TEST(TurnCellsTest, RelocatedCellFollowsTheEdit) {
  Board b;
  metal_path(b, {at(0, 0), at(1, 0), at(2, 0)});
  const std::vector<Cell> line{at(0, 0), at(1, 0), at(2, 0)};
  EXPECT_EQ(relocated_cell(b, edits::RotateCells{line, Turn::Clockwise}, at(0, 0)), at(0, 2));
  EXPECT_EQ(relocated_cell(b, edits::MirrorCells{line}, at(0, 0)), at(2, 0));
  EXPECT_EQ(relocated_cell(b, edits::MirrorCells{line}, at(1, 0)), std::nullopt);  // the axis
  EXPECT_EQ(relocated_cell(b, edits::MoveCells{line, 3, 4}, at(2, 0)), at(5, 4));
  EXPECT_EQ(relocated_cell(b, edits::MoveCells{line, 3, 4}, at(9, 9)), std::nullopt);
  EXPECT_EQ(relocated_cell(b, edits::DeleteCells{line}, at(0, 0)), std::nullopt);
}

TEST(TurnCellsTest, BatchWithATurnAfterAMoveValidatesAsTheFullBoardWould) {
  Board b;
  metal_path(b, {at(0, 0), at(1, 0), at(2, 0)});
  metal(b, 10, 12, 0);
  const std::vector<Cell> line{at(0, 0), at(1, 0), at(2, 0)};
  // Moved to (10..12, 10), the turn lands the end on (10, 12).
  const std::vector<BoardEdit> batch{edits::MoveCells{line, 10, 10},
                                     edits::RotateCells{{at(10, 10), at(11, 10), at(12, 10)}, Turn::Clockwise}};
  expect_refused(b.validate_edits(batch), refusal(K::MoveConflict, 10, 12));
}

}  // namespace
}  // namespace sim_core::board::testing
