#include "sim_core/sim/port_click.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <variant>

#include "../board/board_test_util.h"

namespace sim_core::board::testing {
namespace {

using sim::port_click_command;

// The port a click command sets, when it is the one SetPort a click makes at `cell`.
std::optional<Port> port_set_by(const std::optional<sim::commands::ApplyEditsUnrecorded>& command, Cell cell) {
  if (!command || command->edits.size() != 1) return std::nullopt;
  const auto* set = std::get_if<edits::SetPort>(&command->edits.front());
  if (set == nullptr || set->cell != cell) return std::nullopt;
  return set->port;
}

TEST(PortClickTest, InputsSwitchAndClocksStepTheirPeriod) {
  struct Case {
    Port before;
    Port after;
  };
  const Case cases[] = {
      {{PortKind::Input, "A", false, 16}, {PortKind::Input, "A", true, 16}},
      {{PortKind::Input, "A", true, 16}, {PortKind::Input, "A", false, 16}},
      // The period of an input is left as it is.
      {{PortKind::Input, "B", false, 3}, {PortKind::Input, "B", true, 3}},
      // The usual cycle 16 -> 8 -> 4 -> 16 ...
      {{PortKind::Clock, "C", false, 16}, {PortKind::Clock, "C", false, 8}},
      {{PortKind::Clock, "C", false, 8}, {PortKind::Clock, "C", false, 4}},
      {{PortKind::Clock, "C", false, 4}, {PortKind::Clock, "C", false, 16}},
      // ... and where periods off the cycle join it.
      {{PortKind::Clock, "C", false, 0}, {PortKind::Clock, "C", false, 8}},
      {{PortKind::Clock, "C", false, 1}, {PortKind::Clock, "C", false, 16}},
      {{PortKind::Clock, "C", false, 5}, {PortKind::Clock, "C", false, 4}},
      {{PortKind::Clock, "C", false, 9}, {PortKind::Clock, "C", false, 8}},
      {{PortKind::Clock, "C", true, UINT32_MAX}, {PortKind::Clock, "C", true, 8}},
  };
  for (const Case& c : cases) {
    Board b;
    metal(b, 3, -2, kEast);
    ASSERT_TRUE(b.set_port({3, -2}, c.before).has_value());
    EXPECT_EQ(port_set_by(port_click_command(b, {3, -2}), {3, -2}), c.after)
        << c.before.label << " period " << c.before.clock_period_ticks;
    EXPECT_EQ(sim::clicked_port(c.before), c.after);
  }
}

TEST(PortClickTest, OutputsPowerAndCellsWithoutAPortTakeNoClick) {
  Board b;
  port(b, 0, 0, PortKind::Output, "Q");
  port(b, 1, 0, PortKind::PowerHigh, "VCC");
  metal(b, 2, 0, kEast);
  for (const Cell c : {Cell{0, 0}, Cell{1, 0}, Cell{2, 0}, Cell{5, 5}}) {
    EXPECT_EQ(port_click_command(b, c), std::nullopt) << c.x << "," << c.y;
  }
  EXPECT_EQ(sim::clicked_port(Port{PortKind::Output, "Q"}), std::nullopt);
  EXPECT_EQ(sim::clicked_port(Port{PortKind::PowerHigh, "VCC"}), std::nullopt);
}

// The click goes through the simulation as it is: applied, it switches the level the
// input drives from the next tick on and leaves the undo history alone.
TEST(PortClickTest, AppliedClickDrivesTheNetWithoutAHistoryEntry) {
  Board b;
  metal(b, 0, 0, kEast);
  metal(b, 1, 0, kWest);
  ASSERT_TRUE(b.set_port({0, 0}, Port{PortKind::Input, "A", false}).has_value());
  sim::SimState sim;
  sim::apply_commands(sim, {sim::commands::LoadBoard{std::move(b)}, sim::commands::SetPaused{false}});
  ASSERT_EQ(sim.cell_live_state({1, 0}).metal, 0);

  std::optional<sim::commands::ApplyEditsUnrecorded> click = port_click_command(sim.board, {0, 0});
  ASSERT_TRUE(click.has_value());
  sim::apply_commands(sim, {std::move(*click)});
  EXPECT_TRUE(sim.board.get({0, 0})->port->initial_state);
  EXPECT_EQ(sim.cell_live_state({1, 0}).metal, 0);
  sim.tick();
  EXPECT_EQ(sim.cell_live_state({1, 0}).metal, 1);
  EXPECT_TRUE(sim.undo_stack.empty());
}

}  // namespace
}  // namespace sim_core::board::testing
