/*
 * Checks how levels spread through a compiled board and when they settle. A single step is
 * evaluate_runtime_scratch, which works out the next state aside, followed by install_scratch,
 * which takes it over and reports whether anything changed. Most tests call settle_if_needed
 * instead, which also compiles the board, and then read cells through cell_live_state.
 * live_revision tells how often the visible state has changed.
 */
#include <gtest/gtest.h>

#include "circuits.h"

namespace sim_core::board::testing {
namespace {

using electrical::ElectricalState;

TEST(EvaluateTest, PowerReachesEveryJoinedPieceInOneStep) {
  Board b;
  port(b, 0, 0, PortKind::PowerHigh, "VCC");
  metal_path(b, {at(0, 0), at(1, 0), at(2, 0)});
  silicon_path(b, SiliconKind::N, {at(2, 0), at(3, 0)});
  via(b, 2, 0);
  port(b, 5, 0, PortKind::Output, "Q");
  metal(b, 5, 0, 0);
  ElectricalState e;
  e.ensure_compiled(b);
  // The metal, the via and the silicon form one net, so a single evaluation reaches (3, 0);
  // distance along a net costs no extra steps.
  e.evaluate_runtime_scratch();
  EXPECT_TRUE(e.install_scratch());
  for (Cell c : {at(0, 0), at(1, 0), at(2, 0)}) EXPECT_EQ(e.cell_live_state(c).metal, 1);
  EXPECT_EQ(e.cell_live_state({3, 0}).silicon, 1);
  EXPECT_EQ(e.cell_live_state({0, 0}).port, 1);
  EXPECT_EQ(e.cell_live_state({5, 0}), electrical::CellLiveState{});  // an output never drives
}

// A channel between a powered west side and an east side, gated from an input port.
Board gated_channel(SiliconKind channel, bool input_on) {
  Board b;
  // The gate must be the opposite kind to the channel, since crossing silicon of two kinds is what
  // forms the transistor.
  const SiliconKind gate = channel == SiliconKind::N ? SiliconKind::P : SiliconKind::N;
  port(b, -2, 0, PortKind::PowerHigh, "VCC");
  metal_path(b, {at(-2, 0), at(-1, 0)});
  silicon_path(b, channel, {at(-1, 0), at(0, 0), at(1, 0)});
  via(b, -1, 0);
  silicon_path(b, gate, {at(0, 1), at(0, 0)});
  metal_path(b, {at(0, 1), at(0, 2)});
  via(b, 0, 1);
  // The starting level is part of the port here, so the gate already has its level when the board
  // first settles.
  EXPECT_TRUE(b.set_port({0, 2}, Port{PortKind::Input, "G", input_on}).has_value());
  metal_path(b, {at(1, 0), at(2, 0)});
  via(b, 1, 0);
  port(b, 2, 0, PortKind::Output, "OUT");
  return b;
}

TEST(EvaluateTest, ChannelsConductAtTheirActiveGateLevel) {
  struct Case {
    SiliconKind channel;
    bool gate_high;
    uint8_t output;
  };
  // N conducts while its gate is high and P while it is low. With a P channel and the input off,
  // the gate net stays at 0, power crosses (0, 0) and the port at (2, 0) reads 1.
  const Case cases[] = {
      {SiliconKind::N, true, 1},
      {SiliconKind::N, false, 0},
      {SiliconKind::P, true, 0},
      {SiliconKind::P, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "channel " << static_cast<int>(c.channel) << " gate " << c.gate_high);
    const Board b = gated_channel(c.channel, c.gate_high);
    ElectricalState e;
    e.settle_if_needed(b);
    EXPECT_EQ(e.cell_live_state({2, 0}).port, c.output);
    // The west side is powered in all four cases, so the output level and the conducting flag must
    // agree.
    EXPECT_EQ(e.cell_live_state({0, 0}).conducting, c.output);
    EXPECT_EQ(e.cell_live_state({0, 0}).silicon, 1);  // the powered west half
    // The overlay is the gate silicon, so it follows the input whether or not the channel
    // conducts.
    EXPECT_EQ(e.cell_live_state({0, 0}).silicon_overlay, c.gate_high ? 1 : 0);
  }
}

TEST(EvaluateTest, ClockPhases) {
  struct Case {
    uint32_t period;
    uint64_t tick;
    bool high;
  };
  // The period is the length of one phase, low first: the clock is high when tick / period is odd.
  // For period 4, tick 7 gives 1 and is high, tick 8 gives 2 and is low. Period 0 behaves like 1
  // and switches on each tick.
  const Case cases[] = {{4, 0, false}, {4, 3, false}, {4, 4, true},  {4, 7, true},   {4, 8, false},
                        {0, 0, false}, {0, 1, true},  {0, 2, false}, {16, 16, true}, {1, 3, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(electrical::port_drives(PortKind::Clock, false, c.period, c.tick), c.high)
        << "period " << c.period << " tick " << c.tick;
  }
  EXPECT_TRUE(electrical::port_drives(PortKind::PowerHigh, false, 16, 0));
  EXPECT_TRUE(electrical::port_drives(PortKind::Input, true, 16, 0));
  EXPECT_FALSE(electrical::port_drives(PortKind::Input, false, 16, 0));
  EXPECT_FALSE(electrical::port_drives(PortKind::Output, true, 16, 0));
}

TEST(EvaluateTest, RingOscillatorSettleStopsAtTheCap) {
  Board b;
  ring_of_three(b);
  ElectricalState e;
  e.settle_if_needed(b);
  // However many steps the settling took, it counts as one change of the live state.
  EXPECT_EQ(e.live_revision, 1u);
  // Still oscillating: the next step changes the state again.
  e.step_once();
  EXPECT_EQ(e.live_revision, 2u);
}

TEST(EvaluateTest, InverterChainSettlesStageByStage) {
  Board b;
  const Inverter first = p_inverter(b, 0, 0);
  const Inverter second = p_inverter(b, 4, -1);
  metal_path(b, {first.output, at(4, 0), at(5, 0), second.input});
  ElectricalState e;
  e.settle_if_needed(b);
  // The low input lets the first channel conduct, and its high output then holds the second
  // channel off.
  EXPECT_EQ(metal_level(e, first.output.x, first.output.y), 1);  // input floats low
  EXPECT_EQ(metal_level(e, second.output.x, second.output.y), 0);
  EXPECT_EQ(e.live_revision, 1u);
}

TEST(EvaluateTest, NothingDrivenChangesNothing) {
  Board b;
  metal_path(b, {at(0, 0), at(1, 0)});
  silicon_path(b, SiliconKind::N, {at(-1, 0), at(0, 0)});
  port(b, 1, 0, PortKind::Output, "Q");
  ElectricalState e;
  e.settle_if_needed(b);
  // Settling ran, but without a source all levels stay 0, so the revision does not move.
  EXPECT_EQ(e.live_revision, 0u);
  EXPECT_EQ(e.levels, std::vector<uint8_t>(e.compiled->net_count, 0));
}

TEST(EvaluateTest, SetRuntimeStateReportsChange) {
  Board b;
  metal(b, 0, 0, 0);
  ElectricalState e;
  e.ensure_compiled(b);
  // After compiling, the single net is already at 0, so installing 0 is no change while installing
  // 1 is.
  EXPECT_FALSE(e.set_runtime_state({0}, {}));
  EXPECT_TRUE(e.set_runtime_state({1}, {}));
  EXPECT_EQ(e.cell_live_state({0, 0}).metal, 1);
}

TEST(EvaluateTest, StoppedStateReportsAllZero) {
  Board b = gated_channel(SiliconKind::P, false);
  ElectricalState e;
  e.settle_if_needed(b);
  // Checked first because the zeros expected after reset would prove nothing if the output had
  // been low all along.
  ASSERT_EQ(e.cell_live_state({2, 0}).port, 1);
  e.reset();
  EXPECT_EQ(e.cell_live_state({2, 0}), electrical::CellLiveState{});
  EXPECT_EQ(e.cell_live_state({-2, 0}), electrical::CellLiveState{});
}

TEST(EvaluateTest, EvaluatingWithoutACompiledBoardStops) {
  ElectricalState e;
  // EXPECT_DEATH runs the call in a child process and matches the text it prints, so this test
  // process carries on. ensure_compiled has to come before any evaluation.
  EXPECT_DEATH(e.evaluate_runtime_scratch(), "compiled board");
}

}  // namespace
}  // namespace sim_core::board::testing
