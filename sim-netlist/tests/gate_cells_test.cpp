#include <gtest/gtest.h>

#include "netlist_fixtures.h"
#include "sim_netlist/layout.h"
#include "sim_netlist/switch_network.h"

namespace sim_netlist {
namespace {

struct KindCase {
  GateKind kind;
  size_t inputs;
};

constexpr KindCase kCombinational[] = {
    {GateKind::Const0, 0}, {GateKind::Const1, 0}, {GateKind::Buf, 1},  {GateKind::Not, 1},  {GateKind::And, 2},
    {GateKind::And, 3},    {GateKind::Nand, 2},   {GateKind::Nand, 4}, {GateKind::Or, 2},   {GateKind::Or, 3},
    {GateKind::Nor, 2},    {GateKind::Nor, 3},    {GateKind::Xor, 2},  {GateKind::Xnor, 2}, {GateKind::AndNot, 2},
    {GateKind::OrNot, 2},  {GateKind::Mux, 3},    {GateKind::Aoi3, 3}, {GateKind::Oai3, 3}, {GateKind::Aoi4, 4},
    {GateKind::Oai4, 4},
};

std::vector<uint8_t> levels_of(uint32_t bits, size_t n) {
  std::vector<uint8_t> levels(n);
  for (size_t i = 0; i < n; ++i) levels[i] = (bits >> i) & 1;
  return levels;
}

TEST(SwitchNetwork, ConductsExactlyWhenTheGateFunctionIsTrue) {
  for (const KindCase& c : kCombinational) {
    const SwitchNetwork network = switch_network(c.kind, c.inputs);
    for (uint32_t bits = 0; bits < (1u << c.inputs); ++bits) {
      const auto levels = levels_of(bits, c.inputs);
      EXPECT_EQ(network_conducts(network, levels), gate_function(c.kind, levels))
          << gate_kind_info(c.kind).name << " inputs " << bits;
    }
  }
}

// Every cell on the board, from every input combination to every other: the output
// still shows the old value on the tick the inputs change and the new one on the next
// (one transistor stage), never anything else.
TEST(GateCells, FollowEveryInputTransitionInOneTick) {
  for (const KindCase& c : kCombinational) {
    auto layout = lay_out(testing::single_gate(c.kind, c.inputs), {});
    ASSERT_TRUE(layout) << layout.error();
    testing::BoardRunner run(*layout);
    const uint32_t combos = 1u << c.inputs;
    for (uint32_t from = 0; from < combos; ++from) {
      for (uint32_t to = 0; to < combos; ++to) {
        for (size_t i = 0; i < c.inputs; ++i) run.set_input(i, (from >> i) & 1);
        for (int t = 0; t < 3; ++t) run.tick();
        const uint8_t before = gate_function(c.kind, levels_of(from, c.inputs)) ? 1 : 0;
        const uint8_t after = gate_function(c.kind, levels_of(to, c.inputs)) ? 1 : 0;
        ASSERT_EQ(run.output(0), before) << gate_kind_info(c.kind).name << " settled on " << from;
        for (size_t i = 0; i < c.inputs; ++i) run.set_input(i, (to >> i) & 1);
        run.tick();
        EXPECT_EQ(run.output(0), before) << gate_kind_info(c.kind).name << " " << from << " -> " << to;
        run.tick();
        EXPECT_EQ(run.output(0), after) << gate_kind_info(c.kind).name << " " << from << " -> " << to;
      }
    }
  }
}

Netlist flip_flop(GateKind kind) {
  NetlistBuilder b("ff");
  b.netlist().inputs.push_back({"d", b.net("d")});
  b.netlist().inputs.push_back({"c", b.net("c")});
  b.netlist().gates.push_back({kind, {b.net("d"), b.net("c")}, b.net("q"), 1});
  b.netlist().outputs.push_back({"q", b.net("q")});
  return b.take();
}

// Inputs d, c; output q. The clock is an input here, so the test decides each edge.
struct Step {
  int d;
  int c;
  int q;  // expected after the tick
};

TEST(FlipFlops, TakeDAtTheirEdgeTwoTicksLaterAndHoldOtherwise) {
  struct Case {
    GateKind kind;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // Rising edge: the clock net rises on the first tick, the master holds from the
      // second and the slave shows it on the second.
      {GateKind::DffP,
       {{1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {0, 1, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
      {GateKind::DffN,
       {{1, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}}},
      // A latch is transparent one tick behind while enabled and holds while not.
      {GateKind::DlatchP,
       {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}},
      {GateKind::DlatchN, {{1, 1, 0}, {1, 0, 0}, {1, 0, 1}, {0, 1, 1}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    auto layout = lay_out(flip_flop(c.kind), {});
    ASSERT_TRUE(layout) << layout.error();
    testing::BoardRunner run(*layout);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      run.set_input(0, c.steps[i].d);
      run.set_input(1, c.steps[i].c);
      run.tick();
      EXPECT_EQ(run.output(0), c.steps[i].q) << gate_kind_info(c.kind).name << " step " << i;
    }
  }
}

}  // namespace
}  // namespace sim_netlist
