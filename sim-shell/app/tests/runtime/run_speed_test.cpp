/*
 * Checks how fast simulated time runs: first the arithmetic on speeds and the tick meter alone,
 * then a running core, then the status line made from it. The fixture gives the core a clock that
 * moves only when it is read, so how many ticks fit into a frame's budget does not depend on the
 * machine. A test sets a speed or queues speed steps, runs a frame through ticks_after, and reads
 * the ticks, the heads-up display or the JSON.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "sim_shell/runtime/core.h"
#include "sim_shell/runtime/default_board.h"
#include "sim_shell/runtime/run_speed.h"
#include "sim_shell/runtime/status.h"

namespace sim_shell::runtime {
namespace {

using Json = nlohmann::json;
using std::chrono::milliseconds;

TEST(RunSpeed, StepsThroughTheSpeedsAndHoldsAtTheEnds) {
  struct Case {
    RunSpeed from;
    int32_t steps;
    RunSpeed to;
  };
  // The order is Normal, Ten, Hundred, Thousand, Fastest, and a step past either end is cut off
  // there: Ten plus 2 is Thousand, Fastest minus 9 is Normal.
  const Case cases[] = {
      {RunSpeed::Normal, 1, RunSpeed::Ten},       {RunSpeed::Ten, 2, RunSpeed::Thousand},
      {RunSpeed::Thousand, 1, RunSpeed::Fastest}, {RunSpeed::Fastest, 1, RunSpeed::Fastest},
      {RunSpeed::Hundred, -1, RunSpeed::Ten},     {RunSpeed::Normal, -1, RunSpeed::Normal},
      {RunSpeed::Fastest, -9, RunSpeed::Normal},  {RunSpeed::Hundred, 0, RunSpeed::Hundred},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stepped_run_speed(c.from, c.steps), c.to) << static_cast<int>(c.from) << " + " << c.steps;
  }
  EXPECT_EQ(asked_ticks_per_second(RunSpeed::Normal), 20.0);
  // 20 ticks a second times 1,000. Fastest asks for no rate at all, so its answer is an empty
  // optional.
  EXPECT_EQ(asked_ticks_per_second(RunSpeed::Thousand), 20'000.0);
  EXPECT_FALSE(asked_ticks_per_second(RunSpeed::Fastest).has_value());
}

TEST(RunSpeed, TheMenuEntryCyclesBackToNormalAfterFastest) {
  struct Case {
    RunSpeed from;
    int32_t presses;
    RunSpeed to;
  };
  // Five speeds make the cycle, so 5 presses change nothing. INT32_MAX leaves 2 after division by
  // 5, and INT32_MIN leaves -3, which must be brought up to 2; both land on Hundred.
  const Case cases[] = {
      {RunSpeed::Normal, 1, RunSpeed::Ten},
      {RunSpeed::Thousand, 1, RunSpeed::Fastest},
      {RunSpeed::Fastest, 1, RunSpeed::Normal},
      {RunSpeed::Hundred, 5, RunSpeed::Hundred},
      {RunSpeed::Ten, 0, RunSpeed::Ten},
      {RunSpeed::Normal, -1, RunSpeed::Fastest},
      {RunSpeed::Normal, INT32_MAX, RunSpeed::Hundred},
      {RunSpeed::Normal, INT32_MIN, RunSpeed::Hundred},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cycled_run_speed(c.from, c.presses), c.to) << static_cast<int>(c.from) << " + " << c.presses;
  }
}

TEST(TickRateMeter, CountsTheTicksOfTheLastSecond) {
  TickRateMeter meter;
  const Instant t0{};
  meter.record(t0, 10);
  meter.record(t0 + milliseconds(500), 20);
  // At 900 ms both records are inside the second, 10 + 20. At 1,200 ms the first is too old and 20
  // remain. Old ticks drop out by the time of the query, without a new record: at 5,000 ms the
  // answer is 0.
  EXPECT_EQ(meter.ticks_in_last_second(t0 + milliseconds(900)), 30u);
  EXPECT_EQ(meter.ticks_in_last_second(t0 + milliseconds(1200)), 20u);
  meter.record(t0 + milliseconds(3000), 5);
  EXPECT_EQ(meter.ticks_in_last_second(t0 + milliseconds(3000)), 5u);
  EXPECT_EQ(meter.ticks_in_last_second(t0 + milliseconds(5000)), 0u);
}

// A running core whose tick clock moves on by `tick_cost` at every reading, as if every
// tick took that long.
class RunSpeedCore : public ::testing::Test {
 protected:
  RunSpeedCore() : core(AppCore::start(default_board(), Instant{})) {
    // Reads the fixture's fields through this, so a test that changes tick_cost changes the very
    // next reading.
    core.tick_clock = [this] { return now += tick_cost; };
  }

  uint64_t ticks_after(float raw_dt) {
    const uint64_t before = core.sim.electrical.tick;
    core.step_simulation(raw_dt);
    EXPECT_EQ(core.sim.electrical.tick - before, core.ticks_this_frame);
    return core.ticks_this_frame;
  }

  AppCore core;
  Instant now{};
  std::chrono::microseconds tick_cost{10};
};

TEST_F(RunSpeedCore, TheKeysStepTheSpeedAtTheNextFrame) {
  core.input.speed_steps = 2;
  ticks_after(0.0f);
  EXPECT_EQ(core.run_speed, RunSpeed::Hundred);
  // The frame uses up the queued steps; left in place they would be applied again in the next one.
  EXPECT_EQ(core.input.speed_steps, 0);
  core.input.speed_steps = -5;
  ticks_after(0.0f);
  EXPECT_EQ(core.run_speed, RunSpeed::Normal);
}

TEST_F(RunSpeedCore, EachSpeedRunsItsShareOfTheTime) {
  struct Case {
    RunSpeed speed;
    float raw_dt;
    uint64_t ticks;
  };
  // Ticks are seconds times 20 times the factor: 0.1 s at Hundred is 0.1 x 2,000 = 200.
  const Case cases[] = {
      {RunSpeed::Normal, 0.05f, 1},
      {RunSpeed::Ten, 0.05f, 10},
      {RunSpeed::Hundred, 0.1f, 200},
      {RunSpeed::Thousand, 0.01f, 200},
  };
  for (const Case& c : cases) {
    core.run_speed = c.speed;
    // Drops the fraction of a tick that the case before left over.
    core.tick_accumulator = 0.0f;
    // Float steps may leave the last tick a hair short or over; it evens out next frame.
    const auto ticks = static_cast<double>(ticks_after(c.raw_dt));
    EXPECT_NEAR(ticks, static_cast<double>(c.ticks), 1.0) << static_cast<int>(c.speed);
  }
}

// The ticks stop once the frame's budget is spent, and what they could not run is not
// carried into the following frames.
TEST_F(RunSpeedCore, TheBudgetBoundsAFrameAndDropsTheRest) {
  tick_cost = milliseconds(1);
  core.run_speed = RunSpeed::Thousand;
  const uint64_t ticks = ticks_after(0.2f);  // 4,000 ticks asked
  // Whole-number division of two durations. A clock reading outside a tick also spends budget,
  // hence one tick fewer is accepted.
  const uint64_t budget_ticks = kTickBudgetPerFrame / tick_cost;
  EXPECT_GE(ticks, budget_ticks - 1);
  EXPECT_LE(ticks, budget_ticks);
  EXPECT_EQ(core.tick_accumulator, 0.0f);

  core.run_speed = RunSpeed::Fastest;
  EXPECT_EQ(ticks_after(0.0f), ticks);  // no time asked for: the budget alone decides
  EXPECT_EQ(core.tick_accumulator, 0.0f);

  core.sim.paused = true;
  EXPECT_EQ(ticks_after(0.0f), 0u);
}

TEST_F(RunSpeedCore, TheMeterCountsWhatTheFramesRan) {
  core.run_speed = RunSpeed::Ten;
  uint64_t ran = 0;
  // The ticks cost microseconds on the fake clock, so all four frames fall into its last second: 4
  // x 0.05 s x 200 = 40.
  for (int frame = 0; frame < 4; ++frame) ran += ticks_after(0.05f);
  EXPECT_NEAR(static_cast<double>(ran), 40.0, 1.0);
  EXPECT_EQ(core.tick_rate.ticks_in_last_second(now), ran);
}

std::string speed_badge(AppCore& core) {
  const FrameInput frame = core.frame_input();
  for (const auto& block : frame.overlay.text_blocks) {
    if (block.ordering_id == kSpeedBadgeTextId) return block.text;
  }
  return "";
}

TEST_F(RunSpeedCore, TheHeadsUpDisplayShowsTheSpeedUnlessItIsOneTimes) {
  EXPECT_EQ(speed_badge(core), "");
  core.run_speed = RunSpeed::Thousand;
  EXPECT_EQ(speed_badge(core), "Speed 1,000\u00d7");
  core.run_speed = RunSpeed::Fastest;
  EXPECT_EQ(speed_badge(core), "Speed Fastest");
  core.sim.reset_runtime();  // stopped: no speed to show
  EXPECT_EQ(speed_badge(core), "");
}

Json status_of(AppCore& core, Instant now) {
  const std::string line = status_line(core, now);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  return Json::parse(line);
}

TEST_F(RunSpeedCore, StatusDescribesTheSimulationTheBoardAndTheView) {
  core.run_speed = RunSpeed::Ten;
  for (int frame = 0; frame < 3; ++frame) ticks_after(0.05f);
  Json status = status_of(core, now);
  EXPECT_EQ(status["tick"], core.sim.electrical.tick);
  EXPECT_EQ(status["running"], true);
  EXPECT_EQ(status["paused"], false);
  EXPECT_EQ(status["ticks_per_second"], 200);
  // Every tick so far ran within the last second of the fake clock, so the measured rate equals
  // the tick counter, about 30, while the asked rate is 20 x 10 = 200.
  EXPECT_EQ(status["achieved_ticks_per_second"], core.sim.electrical.tick);
  EXPECT_EQ(status["cells"], core.sim.board.size());
  // The extent of the built-in board, computed the plain way.
  int32_t min_x = INT32_MAX, min_y = INT32_MAX, max_x = INT32_MIN, max_y = INT32_MIN;
  for (const auto& entry : core.sim.board.cells()) {
    min_x = std::min(min_x, entry.cell.x);
    min_y = std::min(min_y, entry.cell.y);
    max_x = std::max(max_x, entry.cell.x);
    max_y = std::max(max_y, entry.cell.y);
  }
  EXPECT_EQ(status["board"], Json::array({min_x, min_y, max_x, max_y}));
  // The start-up camera frames the board: the view holds it.
  const Json view = status["view"];
  ASSERT_TRUE(view.is_array());
  EXPECT_LE(view[0].get<int32_t>(), min_x);
  EXPECT_LE(view[1].get<int32_t>(), min_y);
  EXPECT_GE(view[2].get<int32_t>(), max_x);
  EXPECT_GE(view[3].get<int32_t>(), max_y);
  // A second later nothing ran in the last second.
  EXPECT_EQ(status_of(core, now + std::chrono::seconds(2))["achieved_ticks_per_second"], 0);

  core.run_speed = RunSpeed::Fastest;
  EXPECT_TRUE(status_of(core, now)["ticks_per_second"].is_null());
  // A pause wins over Fastest: the asked rate is 0, not null.
  core.sim.paused = true;
  EXPECT_EQ(status_of(core, now)["ticks_per_second"], 0);
}

TEST(Status, AnEmptyBoardHasNoExtent) {
  // No cells means no corners to report, so the extent is null; the camera still has a view.
  AppCore core = AppCore::start(sim_core::board::Board{}, Instant{});
  const Json status = Json::parse(status_line(core, Instant{}));
  EXPECT_TRUE(status["board"].is_null());
  EXPECT_EQ(status["cells"], 0);
  EXPECT_TRUE(status["view"].is_array());
}

}  // namespace
}  // namespace sim_shell::runtime
