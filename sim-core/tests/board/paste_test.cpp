/*
 * Checks copying cells out of a board as a block and pasting that block into another board. A
 * block is itself a Board with its lowest corner at the origin, so a paste offset is also where
 * that corner lands. The tests build a small source, copy it, paste it through validate_edits or
 * apply_edit, then compare cells, labels and the revision. Refused and empty pastes must leave the
 * target as it was.
 */
#include <gtest/gtest.h>

#include <memory>

#include "board_test_util.h"
#include "sim_core/board/block.h"
#include "sim_core/board/json.h"

namespace sim_core::board::testing {
namespace {

using K = BoardEditError::Kind;

// The edit holds its own immutable copy of the block, so a caller may pass a temporary such as
// Board{}.
edits::PasteBoard paste(const Board& block, int32_t dx, int32_t dy) {
  return edits::PasteBoard{std::make_shared<const Board>(block), dx, dy};
}

// Seven cells whose lowest corner is (-3, 4), off the origin on both axes so that a missing shift
// in x or y shows.
Board inverter_like() {
  Board b;
  metal_path(b, {at(-3, 4), at(-2, 4), at(-1, 4)});
  silicon_path(b, SiliconKind::P, {at(-2, 5), at(-2, 6)});
  port(b, -3, 6, PortKind::Input, "A");
  port(b, -1, 6, PortKind::Output, "");
  return b;
}

TEST(CopyBlockTest, MovesTheLowestCornerToTheOriginAndSurvivesTheFile) {
  const Board board = inverter_like();
  const Board block = copy_block(board, block_cells_at(board, 0, 0));
  EXPECT_EQ(block.size(), board.size());
  EXPECT_EQ(metal_of(block, 0, 0), kEast);
  EXPECT_EQ(metal_of(block, 2, 0), kWest);
  ASSERT_NE(block.get({0, 2}), nullptr);
  EXPECT_EQ(block.get({0, 2})->port->label, "A");
  auto read_back = from_json(to_json(block));
  ASSERT_TRUE(read_back.has_value()) << read_back.error().message();
  EXPECT_TRUE(read_back->cells() == block.cells());
  // Unoccupied cells are left out; nothing occupied gives an empty block.
  EXPECT_EQ(copy_block(board, {at(-3, 4), at(50, 50)}).size(), 1u);
  EXPECT_EQ(copy_block(board, {at(50, 50)}).size(), 0u);
}

TEST(PasteBoardTest, CopyThenPasteEqualsTheCellsAtTheOffset) {
  const Board source = inverter_like();
  const Board block = copy_block(source, block_cells_at(source, 0, 0));
  Board target;
  metal(target, 100, 100, 0);
  const uint64_t revision = target.revision();
  expect_changed(target.apply_edit(paste(block, 7, -9)), true);
  EXPECT_EQ(target.revision(), revision + 1);
  EXPECT_EQ(target.size(), source.size() + 1);
  source.cells().for_each_row_major([&](Cell c, const BoardCell& contents) {
    // The source's corner (-3, 4) went to the origin, then to (7, -9).
    const BoardCell* pasted = target.get(offset(c, 3 + 7, -4 - 9));
    // ASSERT_NE leaves only this lambda call, so after a failure the visit goes on with the next
    // cell.
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(*pasted, contents);
  });
}

TEST(PasteBoardTest, RefusesLandingOnAnyOccupiedCell) {
  const Board block = copy_block(inverter_like(), block_cells_at(inverter_like(), 0, 0));
  Board target;
  metal(target, 2, 2, kEast);
  const Board before = target;
  // (2, 2) is the P silicon's top cell at offset (0, 0).
  expect_refused(target.validate_edits({paste(block, 0, 0)}), refusal(K::MoveConflict, 2, 2));
  expect_refused(target.validate_edits({paste(block, 0, 0), edits::PlaceVia{at(9, 9)}}),
                 refusal(K::MoveConflict, 2, 2));
  expect_refused(target.apply_edit(paste(block, 0, 0)), refusal(K::MoveConflict, 2, 2));
  EXPECT_TRUE(target.cells() == before.cells());
  EXPECT_EQ(target.revision(), before.revision());
  // At dx = 3 the block's columns 0 to 2 land on 3 to 5, clear of the occupied column 2.
  expect_changed(target.validate_edits({paste(block, 3, 0)}), true);
}

TEST(PasteBoardTest, EmptyBlockChangesNothing) {
  Board target;
  expect_changed(target.apply_edit(paste(Board{}, 1, 1)), false);
  // A null block counts as an empty one.
  expect_changed(target.apply_edit(edits::PasteBoard{nullptr, 1, 1}), false);
  expect_changed(target.validate_edits({paste(Board{}, 1, 1)}), false);
  EXPECT_EQ(target.revision(), 0u);
}

TEST(PasteBoardTest, TakenLabelsGetTheNextLabelOfTheirKindAndFreeOnesStay) {
  Board block;
  port(block, 0, 0, PortKind::Input, "I1");
  port(block, 1, 0, PortKind::Input, "I2");
  port(block, 2, 0, PortKind::Input, "I9");  // free on the target: kept
  port(block, 3, 0, PortKind::Output, "Q");
  port(block, 4, 0, PortKind::Clock, "");  // an empty label names nothing
  Board target;
  port(target, 0, 5, PortKind::Input, "I1");
  port(target, 1, 5, PortKind::Input, "I2");
  port(target, 2, 5, PortKind::Output, "Q");
  port(target, 3, 5, PortKind::Clock, "");
  expect_changed(target.apply_edit(paste(block, 0, 10)), true);
  const auto label = [&](int32_t x) { return target.get({x, 10})->port->label; };
  // New numbers start past the highest on either side: the block's own I9 leads to I10, then I11,
  // and the gap at I3 stays unused.
  EXPECT_EQ(label(0), "I10");
  EXPECT_EQ(label(1), "I11");
  EXPECT_EQ(label(2), "I9");
  // Q carries no number to continue from, so output numbering starts at O1.
  EXPECT_EQ(label(3), "O1");
  EXPECT_EQ(label(4), "");
}

TEST(PasteBoardTest, PastedWireJoinsATraceReachingTowardIt) {
  Board block;
  metal_path(block, {at(0, 0), at(1, 0)});
  metal(block, 0, 0, kWest);  // reaches out of the block, as a copied cut wire does
  Board target;
  metal(target, 4, 0, kEast);
  expect_changed(target.apply_edit(paste(block, 5, 0)), true);
  // Both bits of the pasted cell survive, and (4, 0) already points east, so the wires meet
  // without a change to the target's cell.
  EXPECT_EQ(metal_of(target, 5, 0), kEast | kWest);
  EXPECT_EQ(metal_of(target, 4, 0), kEast);
}

}  // namespace
}  // namespace sim_core::board::testing
