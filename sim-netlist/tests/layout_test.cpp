/*
 * Lays out small designs and checks the resulting boards. check_layout() compares a board with its
 * gate model, while other tests look directly at ports, at a JSON round trip and at the errors for
 * unknown option names. One test damages a board on purpose to show that the comparison notices.
 * Designs come from bench files in the test data directory, from inline bench text or from a
 * fixture.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "netlist_fixtures.h"
#include "sim_core/board/json.h"
#include "sim_netlist/check.h"
#include "sim_netlist/layout.h"
#include "sim_netlist/readers.h"

namespace sim_netlist {
namespace {

using sim_core::board::PortKind;

// A file that cannot be opened yields an empty string and no failure here; the tests notice only
// when they use the text.
std::string data_file(const std::string& name) {
  std::ifstream file(std::string(KELVARI_NETLIST_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// For netlists that are expected to lay out. It uses EXPECT because the ASSERT macros of
// GoogleTest return without a value and do not compile in a function that returns a Layout.
Layout must_lay_out(const Netlist& netlist, const LayoutOptions& options = {}) {
  auto layout = lay_out(netlist, options);
  EXPECT_TRUE(layout) << (layout ? "" : layout.error());
  return std::move(*layout);
}

TEST(Layout, IscasDesignsAgreeWithTheirGateModelTickByTick) {
  for (const char* name : {"c17.bench", "c432.bench"}) {
    auto netlist = read_bench(data_file(name), name);
    ASSERT_TRUE(netlist) << netlist.error().message;
    const Layout layout = must_lay_out(*netlist);
    const CheckResult check = check_layout(layout, 12, 3);
    EXPECT_FALSE(check.difference) << name << ": " << *check.difference;
    // Confirms that all twelve requested vectors ran, so the lack of a difference does not come
    // from a shorter run.
    EXPECT_EQ(check.vectors, 12u);
  }
}

TEST(Layout, PortsAreLabelledInBitOrderOnTheirEdges) {
  auto netlist = read_bench(data_file("c17.bench"), "c17.bench");
  ASSERT_TRUE(netlist);
  // The first option list holds clocks and the second the inputs that start on, so only N3 has a
  // high initial state.
  const Layout layout = must_lay_out(*netlist, {{}, {"N3"}});
  const auto& board = layout.board;
  int32_t east = INT32_MIN;
  for (size_t i = 0; i < netlist->inputs.size(); ++i) {
    const auto* cell = board.get(layout.input_cells[i]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->port->label, netlist->inputs[i].label);
    EXPECT_EQ(cell->port->kind, PortKind::Input);
    EXPECT_EQ(cell->port->initial_state, netlist->inputs[i].label == "N3");
    EXPECT_EQ(layout.input_cells[i].x, 0);
    if (i > 0) EXPECT_GT(layout.input_cells[i].y, layout.input_cells[i - 1].y);
  }
  for (size_t i = 0; i < netlist->outputs.size(); ++i) {
    const auto* cell = board.get(layout.output_cells[i]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->port->label, netlist->outputs[i].label);
    EXPECT_EQ(cell->port->kind, PortKind::Output);
    if (i > 0) EXPECT_GT(layout.output_cells[i].y, layout.output_cells[i - 1].y);
    // Holds the x of the last output; the loop below then requires that no cell lies further east.
    east = layout.output_cells[i].x;
  }
  size_t power = 0;
  for (const auto& entry : board.cells()) {
    EXPECT_LE(entry.cell.x, east);
    if (entry.value.port && entry.value.port->kind == PortKind::PowerHigh) ++power;
  }
  EXPECT_EQ(power, 1u);
  EXPECT_EQ(layout.stats.cells, board.size());
  // c17 is six two-input NAND gates, and switch_network() gives each two paths of one transistor:
  // 6 × 2 = 12.
  EXPECT_EQ(layout.stats.transistors, 12u);
}

TEST(Layout, BoardReadsBackThroughTheBoardFileReader) {
  auto netlist = read_bench(data_file("c432.bench"), "c432.bench");
  ASSERT_TRUE(netlist);
  const Layout layout = must_lay_out(*netlist);
  auto back = sim_core::board::from_json(sim_core::board::to_json(layout.board));
  ASSERT_TRUE(back) << back.error().message();
  // Compares the cells alone, so a differing board revision would not fail this.
  EXPECT_TRUE(back->cells() == layout.board.cells());
}

TEST(Layout, ClockAndOnOptionsNameInputs) {
  Netlist ff = testing::single_gate(GateKind::Nand, 2);
  // The design is a plain NAND gate: the clock option needs only an input of that name, not a
  // flip-flop.
  const Layout layout = must_lay_out(ff, {{{"i1", 6}}, {}});
  const auto* clock = layout.board.get(layout.input_cells[1]);
  EXPECT_EQ(clock->port->kind, PortKind::Clock);
  EXPECT_EQ(clock->port->clock_period_ticks, 6u);
  auto missing_clock = lay_out(ff, {{{"clk", 6}}, {}});
  ASSERT_FALSE(missing_clock);
  EXPECT_EQ(missing_clock.error(), "--clock clk: the design has no input of that name");
  auto missing_on = lay_out(ff, {{}, {"rst"}});
  ASSERT_FALSE(missing_on);
  EXPECT_EQ(missing_on.error(), "--on rst: the design has no input of that name");
}

// Cross-coupled NAND gates: a loop with no flip-flop, which the layout feeds back over
// the top like any other.
TEST(Layout, CombinationalLoopsWorkAsOnTheBoard) {
  auto netlist =
      read_bench("INPUT(s)\nINPUT(r)\nOUTPUT(q)\nOUTPUT(qn)\nq = NAND(s, qn)\nqn = NAND(r, q)\n", "sr.bench");
  ASSERT_TRUE(netlist) << netlist.error().message;
  const Layout layout = must_lay_out(*netlist, {{}, {"s", "r"}});
  const CheckResult check = check_layout(layout, 30, 5);
  EXPECT_FALSE(check.difference) << *check.difference;
  // Set, then hold: both inputs on keep q high.
  testing::BoardRunner run(layout);
  // Input 0 is s, and r stays on from the options. A low s forces q = 1, so qn = NAND(1, 1) = 0.
  // When s rises again, q = NAND(1, 0) = 1 holds. The 30 ticks let the loop settle each time.
  run.set_input(0, false);
  for (int t = 0; t < 30; ++t) run.tick();
  EXPECT_EQ(run.output(0), 1);
  run.set_input(0, true);
  for (int t = 0; t < 30; ++t) run.tick();
  EXPECT_EQ(run.output(0), 1);
  EXPECT_EQ(run.output(1), 0);
}

TEST(Check, ReportsTheFirstNetWhereABrokenBoardDiffers) {
  auto netlist = read_bench(data_file("c17.bench"), "c17.bench");
  ASSERT_TRUE(netlist);
  Layout layout = must_lay_out(*netlist);
  // Take away one gate's via to the rail: its output can no longer rise.
  std::optional<sim_core::cell::Cell> via;
  // Takes the first via in the board's cell order; which gate it belongs to does not matter.
  for (const auto& entry : layout.board.cells()) {
    if (entry.value.via && !via) via = entry.cell;
  }
  ASSERT_TRUE(via);
  auto erased = layout.board.erase_layer(*via, sim_core::board::EraseTarget::Via, 0);
  ASSERT_TRUE(erased);
  const CheckResult check = check_layout(layout, 20, 1);
  // Here a difference is the expected result, and its text must say what was seen on the board.
  ASSERT_TRUE(check.difference);
  EXPECT_NE(check.difference->find("on the board"), std::string::npos) << *check.difference;
}

TEST(Layout, SequentialDesignsAgreeWithTheirGateModel) {
  // A 3-bit shift register with feedback: q0 <- !q2.
  auto netlist =
      read_bench("INPUT(x)\nOUTPUT(q2)\nq0 = DFF(d0)\nd0 = NOT(q2)\nq1 = DFF(q0)\nq2 = DFF(q1)\n", "ring.bench");
  ASSERT_TRUE(netlist) << netlist.error().message;
  // The bench text declares no CLK, yet lay_out() refuses clock names that match no input, so this
  // also shows that the reader adds that input for DFF lines.
  const Layout layout = must_lay_out(*netlist, {{{"CLK", 4}}, {}});
  // One each for q0, q1 and q2. From 000 the ring steps through 100, 110, 111, 011 and 001 back to
  // 000; x drives nothing.
  EXPECT_EQ(layout.stats.flip_flops, 3u);
  const CheckResult check = check_layout(layout, 20, 9);
  EXPECT_FALSE(check.difference) << *check.difference;
}

}  // namespace
}  // namespace sim_netlist
