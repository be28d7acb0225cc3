#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/expected.h"
#include "sim_core/sim/port_click.h"
#include "sim_shell/platform/environment.h"

namespace sim_shell::cli {

// Longest run `simulate --ticks` accepts: almost six simulated days, and far more output
// than anyone reads.
inline constexpr uint32_t kMaxSimulateTicks = 10'000'000;
inline constexpr uint32_t kDefaultSimulateTicks = 20;

enum class RecordFormat : uint8_t { Text = 0, Json = 1 };

// One --toggle X,Y@T: a click on the port at `cell` just before tick T + 1.
struct PortToggle {
  sim_core::cell::Cell cell;
  uint32_t before_tick = 0;  // T
  std::string spelled;       // as given, for messages
};

struct SimulateArgs {
  std::string board_path;
  uint32_t ticks = kDefaultSimulateTicks;
  std::vector<PortToggle> toggles;  // in command-line order
  std::vector<sim_core::cell::Cell> probes;
  RecordFormat format = RecordFormat::Text;
  std::optional<std::string> vcd_path;
};

// Reads the arguments after "simulate". The failure is the problem to show above the
// usage text, e.g. "--probe takes X,Y with whole numbers ..., not \"1\"".
sim_core::Expected<SimulateArgs, std::string> parse_simulate_args(const std::vector<std::string>& args);

// A --toggle clicks a port exactly as Interact mode does.
using sim_core::sim::clicked_port;

// Runs the board as the program does and prints one record per tick, from the settled
// start (tick 0) to tick `args.ticks`; with a dump path, also writes the port levels as
// a Value Change Dump. Returns the exit status; messages go to `err`. `env` supplies
// SOURCE_DATE_EPOCH, which fixes the dump's date when set.
int run_simulate(const SimulateArgs& args, sim_core::board::Board board, std::ostream& out, std::ostream& err,
                 const platform::EnvLookup& env);

}  // namespace sim_shell::cli
