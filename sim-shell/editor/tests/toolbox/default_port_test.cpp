/*
 * Checks the port that default_port_for_board proposes for a board and a kind: its label, clock
 * period and initial state. Table rows supply the labels, a helper puts them on a board, and the
 * proposed port is compared with the row. The number in the expected label is one more than the
 * largest one found after the kind's prefix, or 1 when no label qualifies.
 */
#include "sim_shell/toolbox/default_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sim_shell::toolbox {
namespace {

using sim_core::board::Board;
using sim_core::board::BoardCell;
using sim_core::board::Port;
using sim_core::board::PortKind;

// A board holding one port per label, all of `kind`, in a row of cells.
Board board_with_ports(const std::vector<std::string>& labels, PortKind kind = PortKind::Input) {
  Board board;
  int32_t x = 0;
  for (const std::string& label : labels) {
    BoardCell cell;
    cell.port = Port{kind, label, false, 16};
    board.store({x++, 0}, std::move(cell));
  }
  return board;
}

TEST(DefaultPortTest, NumbersPastTheLargestMatchingLabel) {
  // "I+9" counts as 9, since one leading plus sign is accepted, so the second row gives 9 + 1 =
  // 10. 4294967295 is the largest uint32_t, and there the number stays put instead of wrapping to
  // 0.
  const struct {
    std::vector<std::string> labels;
    const char* expected;
  } cases[] = {
      {{}, "I1"},
      {{"I1", "I7", "I+9"}, "I10"},
      {{"I4294967295"}, "I4294967295"},
      {{"I4294967294"}, "I4294967295"},
      {{"Ix", "I"}, "I1"},
      {{"I007"}, "I8"},
      {{"I0"}, "I1"},
      // A lone sign, other characters and overflow disqualify a label.
      {{"I+", "I-3", "I 5", "I5a", "I4294967296", "I4294967300", "i9", "I++2"}, "I1"},
      // Labels of other prefixes do not count.
      {{"O9", "C9", "VCC9"}, "I1"},
  };
  for (const auto& c : cases) {
    const Board board = board_with_ports(c.labels);
    EXPECT_EQ(default_port_for_board(&board, PortKind::Input).label, c.expected) << testing::PrintToString(c.labels);
  }
}

TEST(DefaultPortTest, EachKindsPrefixPeriodAndState) {
  // The labels count whatever kind their ports are.
  const Board board = board_with_ports({"I2", "O4", "C6", "VCC8", "V9"}, PortKind::Output);
  // Prefixes must match whole: VCC8 does not raise the C numbering (C6 gives C7), and V9 does not
  // raise VCC (VCC8 gives VCC9).
  const struct {
    PortKind kind;
    const char* label;
    uint32_t period;
  } cases[] = {
      {PortKind::Input, "I3", 16},
      {PortKind::Output, "O5", 1},
      {PortKind::Clock, "C7", 16},
      {PortKind::PowerHigh, "VCC9", 1},
  };
  for (const auto& c : cases) {
    const Port port = default_port_for_board(&board, c.kind);
    EXPECT_EQ(port.kind, c.kind);
    EXPECT_EQ(port.label, c.label);
    EXPECT_EQ(port.clock_period_ticks, c.period) << c.label;
    EXPECT_FALSE(port.initial_state);
  }
}

TEST(DefaultPortTest, WithoutABoardNumberingStartsAtOne) {
  EXPECT_EQ(default_port_for_board(nullptr, PortKind::Clock).label, "C1");
  EXPECT_EQ(default_port_for_board(nullptr, PortKind::PowerHigh).label, "VCC1");
}

}  // namespace
}  // namespace sim_shell::toolbox
