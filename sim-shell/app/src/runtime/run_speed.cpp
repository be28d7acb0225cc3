/*
 * Measures how many ticks ran in the last second and maps run speeds to their table entries, to
 * neighbouring speeds and to the tick rate they ask for. Speeds double as table indices, which the
 * compile-time check guards.
 */
#include "sim_shell/runtime/run_speed.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "sim_core/sim/sim_state.h"

namespace sim_shell::runtime {

namespace {

constexpr bool in_speed_order() {
  for (size_t i = 0; i < std::size(kRunSpeeds); ++i) {
    if (static_cast<size_t>(kRunSpeeds[i].speed) != i) return false;
  }
  return true;
}
static_assert(in_speed_order(), "run_speed_info indexes the table by speed");

}  // namespace

// Drops samples from the front only, so calls must come in time order.
void TickRateMeter::record(Instant at, uint64_t ticks) {
  while (!samples_.empty() && at - samples_.front().at >= std::chrono::seconds(1)) samples_.pop_front();
  if (ticks > 0) samples_.push_back({at, ticks});
}

uint64_t TickRateMeter::ticks_in_last_second(Instant now) const {
  uint64_t ticks = 0;
  for (const Sample& sample : samples_) {
    // Old samples are skipped here too, so the count falls to zero once recording stops.
    if (now - sample.at < std::chrono::seconds(1)) ticks += sample.ticks;
  }
  return ticks;
}

const RunSpeedInfo& run_speed_info(RunSpeed speed) { return kRunSpeeds[static_cast<size_t>(speed)]; }

RunSpeed stepped_run_speed(RunSpeed speed, int32_t steps) {
  const int32_t last = static_cast<int32_t>(std::size(kRunSpeeds)) - 1;
  const int32_t index = std::clamp(static_cast<int32_t>(speed) + steps, 0, last);
  return kRunSpeeds[index].speed;
}

RunSpeed cycled_run_speed(RunSpeed speed, int32_t presses) {
  const auto count = static_cast<int32_t>(std::size(kRunSpeeds));
  // Wraps both ways: in a table of four, one press back from index 0 gives -1, then 3. Reducing
  // `presses` first keeps the sum from overflowing.
  const int32_t index = ((static_cast<int32_t>(speed) + presses % count) % count + count) % count;
  return kRunSpeeds[index].speed;
}

std::optional<double> asked_ticks_per_second(RunSpeed speed) {
  const uint32_t multiplier = run_speed_info(speed).multiplier;
  if (multiplier == 0) return std::nullopt;
  // Rounded so that a quotient just under a whole number does not lose a tick when cast to an
  // integer.
  return std::round(multiplier / sim_core::sim::kTickSeconds);
}

}  // namespace sim_shell::runtime
