#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/expected.h"
#include "sim_core/sim/sim_state.h"
#include "sim_shell/cli/vcd.h"
#include "sim_shell/platform/environment.h"

// A board run tick by tick as the program runs it: what `kelvari-cli simulate` prints and
// what `kelvari-cli test` checks, so the two cannot disagree about a tick.
namespace sim_shell::cli {

// "X,Y", the name of a cell in records and messages.
std::string coordinate_name(sim_core::cell::Cell c);

// One port of the board as it appears in every record.
struct PortColumn {
  sim_core::cell::Cell cell;
  std::string name;       // label, or X,Y when the label cannot name the port alone
  std::string json_head;  // the port's JSON object up to the level
};

// Every port of the board in (y, x) order. Names are unique: a port goes by its label
// unless the label is empty, shared with another port, or spells another port's X,Y.
std::vector<PortColumn> port_columns(const sim_core::board::Board& board);

class BoardRun {
 public:
  // The board loaded and started exactly as the program starts it (compiled and
  // settled): tick 0.
  explicit BoardRun(sim_core::board::Board board);

  uint64_t tick() const { return tick_; }
  // Clicks the port at `cell` as Interact mode does; nothing when a click changes nothing
  // there. Acts on the next tick.
  void click(sim_core::cell::Cell cell);
  // Runs one tick of the simulation.
  void advance();

  const sim_core::board::Board& board() const { return sim_.board; }
  const std::vector<PortColumn>& ports() const { return ports_; }
  // The level of every port after the current tick, in `ports()` order.
  const std::vector<uint8_t>& port_levels() const { return levels_; }
  sim_core::electrical::CellLiveState live_state(sim_core::cell::Cell c) const { return sim_.cell_live_state(c); }

 private:
  void read_levels();

  sim_core::sim::SimState sim_;
  std::vector<PortColumn> ports_;
  std::vector<uint8_t> levels_;
  uint64_t tick_ = 0;
};

// The value of `--vcd` (`simulate` and `test`): the problem to report, or absent once
// `path` holds the file name. Standard output carries the records, so "-" is no file.
std::optional<std::string> take_vcd_path(std::optional<std::string>& path, const std::string& value);

// A run's port levels written to a file as a Value Change Dump, one wire per port.
class RunDump {
 public:
  // The dump `--vcd PATH` asks for, opened (truncated) and started at the run's present
  // levels; null without a path. The failure is the message to print: a
  // SOURCE_DATE_EPOCH that is not a whole number, or a file that cannot be written.
  // `version` names the writing command in the dump's header.
  static sim_core::Expected<std::unique_ptr<RunDump>, std::string> start(const std::optional<std::string>& path,
                                                                         const platform::EnvLookup& env,
                                                                         const BoardRun& run, std::string version);

  void sample(uint64_t tick, const std::vector<uint8_t>& levels) { writer_->sample(tick, levels); }
  // Closes the dump after `last_tick`; the failure is the message to print.
  sim_core::Expected<std::monostate, std::string> finish(uint64_t last_tick);

 private:
  std::string path_;
  std::ofstream file_;
  std::optional<VcdWriter> writer_;
};

// Closes `dump`, when there is one, after `last_tick`; false once the failure is
// written to `err`.
bool finish_run_dump(RunDump* dump, uint64_t last_tick, std::ostream& err);

}  // namespace sim_shell::cli
