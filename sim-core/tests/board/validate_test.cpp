/*
 * Checks that validating a batch of edits predicts what applying them would do, without touching
 * the board. The main test runs each batch twice from the same starting board, once through
 * validate_edits and once edit by edit on a copy, and compares the outcomes. Later edits in a
 * batch must see the effects of earlier ones, and the first refusal decides the verdict.
 */
#include <gtest/gtest.h>

#include "board_test_util.h"

namespace sim_core::board::testing {
namespace {

using K = BoardEditError::Kind;

Board sample_board() {
  Board b;
  metal(b, 0, 0, kEast);
  metal(b, 1, 0, EW);
  metal(b, 2, 0, kWest);
  silicon(b, SiliconKind::N, 0, 1, EW);
  port(b, 3, 3, PortKind::Input, "A");
  return b;
}

TEST(ValidateEditsTest, VerdictMatchesApplyingToTheFullBoard) {
  // Some verdicts depend on cells that the edit does not select: moving the three metal cells up
  // by one puts (0,0) onto the silicon at (0,1), a conflict, whereas copying the port from (3,3)
  // by -3 lands on the free cell (3,0).
  const std::vector<std::vector<BoardEdit>> batches = {
      {},
      {edits::PaintMetalTrace{{{at(0, 0), kEast}, {at(1, 0), EW}}}},  // repaint exactly
      {edits::PaintMetalTrace{{{at(2, 0), kEast}, {at(3, 0), kWest}}}},
      {edits::PaintMetalBridgeTrace{{{at(1, 0), NS}}}, edits::PlaceVia{at(1, 0)}},
      {edits::PaintSiliconTrace{SiliconKind::P, {{at(3, 3), 0}}}},
      {edits::SetPort{at(0, 1), Port{PortKind::Output, "Q"}}},
      {edits::MoveCells{{at(0, 0)}, 1, 0}},
      {edits::MoveCells{{at(0, 0), at(1, 0), at(2, 0)}, 0, 1}},
      {edits::DuplicateCells{{at(3, 3)}, 0, -3}},
      {edits::DeleteCells{{at(1, 0)}}, edits::PlaceVia{at(0, 0)}},
      {edits::EraseLayer{at(0, 1), EraseTarget::Silicon, 0}, edits::RemovePort{at(3, 3)}},
  };
  for (size_t i = 0; i < batches.size(); ++i) {
    SCOPED_TRACE(i);
    const Board board = sample_board();
    const EditResult verdict = board.validate_edits(batches[i]);
    Board full = board;
    // Stands as the result for the empty batch, which succeeds with nothing changed.
    EditResult applied = true;
    bool changed = false;
    for (const BoardEdit& edit : batches[i]) {
      applied = full.apply_edit(edit);
      if (!applied) break;
      // A batch counts as changed if at least one edit changed something, even when the last one
      // did not.
      changed = changed || *applied;
    }
    // Must be an assertion, because the branches below read the value or the error of both results
    // and need them to agree.
    ASSERT_EQ(verdict.has_value(), applied.has_value());
    if (verdict) {
      EXPECT_EQ(*verdict, changed);
    } else {
      EXPECT_EQ(verdict.error(), applied.error());
    }
    EXPECT_EQ(board.revision(), sample_board().revision());
  }
}

TEST(ValidateEditsTest, EmptyAndExactRepaintSucceedUnchanged) {
  const Board b = sample_board();
  expect_changed(b.validate_edits({}), false);
  expect_changed(b.validate_edits({edits::PaintMetalTrace{{{at(0, 0), kEast}, {at(1, 0), EW}, {at(2, 0), kWest}}}}),
                 false);
}

TEST(ValidateEditsTest, ReportsTheFirstRefusalAndLeavesTheBoardAlone) {
  const Board b = sample_board();
  // The via is refused because (5,5) has metal but no silicon. The move would conflict at (1,0)
  // too, yet only the earlier refusal is reported.
  const std::vector<BoardEdit> batch = {edits::PaintMetalTrace{{{at(5, 5), kEast}}}, edits::PlaceVia{at(5, 5)},
                                        edits::MoveCells{{at(0, 0)}, 1, 0}};
  expect_refused(b.validate_edits(batch), refusal(K::InvalidVia, 5, 5));
  EXPECT_EQ(b.get({5, 5}), nullptr);
}

}  // namespace
}  // namespace sim_core::board::testing
