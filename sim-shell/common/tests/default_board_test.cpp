#include "sim_shell/runtime/default_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "sim_core/board/json.h"
#include "sim_core/electrical/electrical.h"

namespace {

using namespace sim_core::board;
using namespace sim_core::cell;

TEST(DefaultBoard, HoldsTheEighteenCellNandGate) {
  const Board board = sim_shell::runtime::default_board();
  EXPECT_EQ(board.size(), 18u);
  EXPECT_EQ(board.revision(), 0u);

  struct Expected {
    Cell cell;
    BoardCell contents;
  };
  auto port = [](PortKind kind, const char* label) { return PortSlot(Port{kind, label}); };
  const Expected cells[] = {
      // The metal east bit has no partner in (0, 0): kept as stored, one-sided.
      {{-1, 0}, {Trace{kEast | kWest}, {}, SiliconTrace{SiliconKind::N, kEast}, {}, true, {}}},
      {{0, 0}, {{}, {}, SiliconTrace{SiliconKind::N, kEast | kWest}, SiliconTrace{SiliconKind::P, kNorth}, false, {}}},
      {{5, 0}, {{}, {}, SiliconTrace{SiliconKind::P, kEast | kWest}, SiliconTrace{SiliconKind::N, kNorth}, false, {}}},
      {{2, 1}, {Trace{kEast | kSouth}, {}, {}, {}, false, {}}},
      {{-2, 0}, {Trace{kEast}, {}, {}, {}, false, port(PortKind::PowerHigh, "VCC")}},
      {{7, 0}, {Trace{kWest}, {}, {}, {}, false, port(PortKind::Output, "OUT")}},
      {{1, 2}, {Trace{kSouth}, {}, {}, {}, false, port(PortKind::Input, "B")}},
  };
  for (const Expected& expected : cells) {
    const BoardCell* actual = board.get(expected.cell);
    ASSERT_NE(actual, nullptr) << expected.cell.x << "," << expected.cell.y;
    EXPECT_EQ(*actual, expected.contents) << expected.cell.x << "," << expected.cell.y;
  }
  // Ports take the file defaults.
  EXPECT_FALSE(board.get({0, 2})->port->initial_state);
  EXPECT_EQ(board.get({0, 2})->port->clock_period_ticks, 16u);
}

TEST(DefaultBoard, StoredTextIsTheWrittenFormInTableOrder) {
  const std::string_view stored = sim_shell::runtime::default_board_json();
  nlohmann::ordered_json document = nlohmann::ordered_json::parse(stored);

  // Pretty-printed with two spaces exactly as stored, no trailing newline (the ordered
  // DOM keeps the keys in their written order).
  EXPECT_EQ(document.dump(2), stored);

  // Stored in the circuit's order, not in (y, x) order: the first cells run along row 0
  // and (0, 1) comes after (7, 0).
  auto& cells = document["cells"];
  ASSERT_EQ(cells.size(), 18u);
  EXPECT_EQ(cells[0]["x"], -2);
  EXPECT_EQ(cells[10]["x"], 0);
  EXPECT_EQ(cells[10]["y"], 1);

  // Writing the board back gives the same cells, sorted by (y, x).
  std::stable_sort(cells.begin(), cells.end(), [](const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
    return row_major_less({a["x"].get<int32_t>(), a["y"].get<int32_t>()},
                          {b["x"].get<int32_t>(), b["y"].get<int32_t>()});
  });
  const std::string written = to_json(sim_shell::runtime::default_board());
  EXPECT_EQ(written, document.dump(2));
  ASSERT_TRUE(from_json(written).has_value());
  EXPECT_EQ(to_json(*from_json(written)), written);
}

TEST(DefaultBoard, IsANandGate) {
  Board board = sim_shell::runtime::default_board();
  sim_core::electrical::ElectricalState state;
  auto out_level = [&] {
    for (const auto& port : state.compiled->ports) {
      if (port.label == "OUT") return state.levels[port.net];
    }
    ADD_FAILURE() << "no OUT port";
    return uint8_t{0xFF};
  };
  state.settle_if_needed(board);
  EXPECT_EQ(out_level(), 1);

  // Both inputs switched on: the change travels one transistor stage per step, so OUT
  // falls on the third.
  for (Cell input : {Cell{0, 2}, Cell{1, 2}}) {
    Port on = *board.get(input)->port;
    on.initial_state = true;
    ASSERT_TRUE(board.apply_edit(edits::SetPort{input, on}).has_value());
  }
  state.settle_if_needed(board);
  const uint8_t expected[] = {1, 1, 0, 0};
  for (uint8_t level : expected) {
    state.step_once();
    EXPECT_EQ(out_level(), level);
  }
}

}  // namespace
