#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

// How fast a running simulation ticks: 1x is the simulation's own 20 ticks a second,
// "as fast as it goes" runs as many ticks as fit in a frame's budget.
namespace sim_shell::runtime {

enum class RunSpeed : uint8_t { Normal = 0, Ten = 1, Hundred = 2, Thousand = 3, Fastest = 4 };

struct RunSpeedInfo {
  RunSpeed speed;
  uint32_t multiplier;     // ticks per 1x tick; 0 for Fastest, which has none
  std::string_view label;  // as the heads-up display and the settings menu show it
};

inline constexpr RunSpeedInfo kRunSpeeds[] = {
    {RunSpeed::Normal, 1, "1\u00d7"},          {RunSpeed::Ten, 10, "10\u00d7"},   {RunSpeed::Hundred, 100, "100\u00d7"},
    {RunSpeed::Thousand, 1000, "1,000\u00d7"}, {RunSpeed::Fastest, 0, "Fastest"},
};

// The wall time the ticks of one frame may take at the higher speeds, so that input and
// drawing go on between frames.
inline constexpr std::chrono::milliseconds kTickBudgetPerFrame{8};

// Ticks run over the last second of wall time, from what each frame ran.
class TickRateMeter {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  void record(Instant at, uint64_t ticks);
  // Ticks recorded in the second up to `now`.
  uint64_t ticks_in_last_second(Instant now) const;

 private:
  struct Sample {
    Instant at;
    uint64_t ticks;
  };
  std::deque<Sample> samples_;
};

const RunSpeedInfo& run_speed_info(RunSpeed speed);
// `steps` speeds faster (negative: slower), held at the ends of the list.
RunSpeed stepped_run_speed(RunSpeed speed, int32_t steps);
// `presses` speeds faster, from Fastest round to 1x again.
RunSpeed cycled_run_speed(RunSpeed speed, int32_t presses);
// Ticks a second asked for; absent for Fastest.
std::optional<double> asked_ticks_per_second(RunSpeed speed);

}  // namespace sim_shell::runtime
