/*
 * Runs a board tick by tick for the command-line tools and offers its port levels in a fixed
 * column order. The columns are worked out once, before the board moves into the simulation, and
 * levels_ holds one entry per column, read again after start-up and after each tick. A dump takes
 * its signal names and first values from the run it is started with. It must be finished at the
 * end, which writes the closing time stamp and brings write errors to light.
 */
#include "sim_shell/cli/board_run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "sim_core/board/names.h"
#include "sim_core/sim/port_click.h"

namespace sim_shell::cli {
namespace {

using sim_core::board::Board;
using sim_core::board::Port;
using sim_core::board::port_kind_name;
using sim_core::cell::Cell;
namespace commands = sim_core::sim::commands;

// A label as one word of a text record: white space and control characters would split
// the record or its line.
std::string one_word(const std::string& label) {
  std::string word = label;
  for (char& c : word) {
    // Where plain char is signed, a UTF-8 byte would be negative and pass the <= 0x20 test, so the
    // comparison needs the unsigned value.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) c = '_';
  }
  return word;
}

// The dump's date: SOURCE_DATE_EPOCH when set, so repeated runs write the same file.
sim_core::Expected<std::string, std::string> dump_date(const platform::EnvLookup& env) {
  const std::optional<std::string> fixed = env("SOURCE_DATE_EPOCH");
  if (!fixed) return vcd_date_text(static_cast<int64_t>(std::time(nullptr)));
  int64_t seconds = 0;
  const char* end = fixed->data() + fixed->size();
  const auto [stop, error] = std::from_chars(fixed->data(), end, seconds);
  // from_chars stops at the first character it cannot use, so "12x" is caught by stop != end and a
  // number too large for int64_t by the error code.
  if (fixed->empty() || error != std::errc{} || stop != end) {
    return sim_core::Unexpected{"SOURCE_DATE_EPOCH must be a whole number of seconds, not \"" + *fixed + "\""};
  }
  return vcd_date_text(seconds);
}

}  // namespace

std::string coordinate_name(Cell c) { return std::to_string(c.x) + "," + std::to_string(c.y); }

std::vector<PortColumn> port_columns(const Board& board) {
  std::vector<std::pair<Cell, const Port*>> ports;
  for (const auto& entry : board.cells()) {
    if (entry.value.port) ports.emplace_back(entry.cell, &*entry.value.port);
  }
  std::sort(ports.begin(), ports.end(),
            [](const auto& a, const auto& b) { return sim_core::cell::row_major_less(a.first, b.first); });

  std::map<std::string, size_t> label_uses;
  std::set<std::string> coordinate_names;
  for (const auto& [cell, port] : ports) {
    // Counts the words as printed, not the raw labels: "A B" and "A_B" both become "A_B" and so
    // count as shared.
    ++label_uses[one_word(port->label)];
    coordinate_names.insert(coordinate_name(cell));
  }

  std::vector<PortColumn> columns;
  columns.reserve(ports.size());
  for (const auto& [cell, port] : ports) {
    const std::string word = one_word(port->label);
    const std::string own = coordinate_name(cell);
    // Keeps every column name unique. Two ports labelled A both go by coordinates, and a port at
    // 5,5 labelled "0,0" becomes "5,5" if another port sits at 0,0.
    const bool by_label = !word.empty() && label_uses[word] == 1 && (word == own || coordinate_names.count(word) == 0);
    // The replace handler substitutes invalid UTF-8 in a label; the default handler would throw.
    const std::string label_json =
        nlohmann::json(port->label).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    columns.push_back(PortColumn{cell, by_label ? word : own,
                                 "{\"x\": " + std::to_string(cell.x) + ", \"y\": " + std::to_string(cell.y) +
                                     ", \"label\": " + label_json + ", \"kind\": \"" +
                                     std::string(port_kind_name(port->kind)) + "\", \"level\": "});
  }
  return columns;
}

// levels_ takes its size from ports_, so ports_ has to be declared first, and the columns must be
// read before the body moves the board away.
BoardRun::BoardRun(Board board) : ports_(port_columns(board)), levels_(ports_.size()) {
  std::vector<sim_core::sim::Command> start;
  start.emplace_back(commands::LoadBoard{std::move(board)});
  start.emplace_back(commands::SetPaused{false});
  sim_core::sim::apply_commands(sim_, std::move(start));
  read_levels();
}

void BoardRun::click(Cell cell) {
  std::optional<commands::ApplyEditsUnrecorded> command = sim_core::sim::port_click_command(sim_.board, cell);
  // A cell without a port to click is left alone. After a real click levels_ still holds the old
  // levels until advance reads them again.
  if (!command) return;
  std::vector<sim_core::sim::Command> list;
  list.emplace_back(std::move(*command));
  sim_core::sim::apply_commands(sim_, std::move(list));
}

void BoardRun::advance() {
  sim_.tick();
  ++tick_;
  read_levels();
}

void BoardRun::read_levels() {
  for (size_t i = 0; i < ports_.size(); ++i) levels_[i] = sim_.cell_live_state(ports_[i].cell).port;
}

std::optional<std::string> take_vcd_path(std::optional<std::string>& path, const std::string& value) {
  if (path) return "--vcd given twice";
  if (value.empty() || value == "-") return "--vcd needs a file name, not \"" + value + "\"";
  path = value;
  return std::nullopt;
}

sim_core::Expected<std::unique_ptr<RunDump>, std::string> RunDump::start(const std::optional<std::string>& path,
                                                                         const platform::EnvLookup& env,
                                                                         const BoardRun& run, std::string version) {
  if (!path) return std::unique_ptr<RunDump>();
  // The date is settled before the file is opened, so a bad SOURCE_DATE_EPOCH does not truncate an
  // existing dump.
  auto date = dump_date(env);
  if (!date) return sim_core::Unexpected{date.error()};
  auto dump = std::make_unique<RunDump>();
  dump->path_ = *path;
  // Cleared so that a failed open cannot be reported with the reason of some earlier error.
  errno = 0;
  dump->file_.open(*path, std::ios::binary | std::ios::trunc);
  if (!dump->file_) {
    return sim_core::Unexpected{"cannot write " + *path + ": " + (errno != 0 ? std::strerror(errno) : "cannot open")};
  }
  std::vector<std::string> names;
  names.reserve(run.ports().size());
  for (const PortColumn& port : run.ports()) names.push_back(port.name);
  // The writer keeps a reference to file_, so the RunDump must stay at its heap address while it
  // writes.
  dump->writer_.emplace(dump->file_, std::move(names), std::move(*date), std::move(version));
  dump->writer_->start(run.port_levels());
  return dump;
}

sim_core::Expected<std::monostate, std::string> RunDump::finish(uint64_t last_tick) {
  writer_->finish(last_tick);
  file_.close();
  // Closing flushes the buffer and stream errors stick, so this one test also catches writes that
  // failed earlier in the run.
  if (!file_) return sim_core::Unexpected{"cannot write " + path_ + ": write error"};
  return std::monostate{};
}

bool finish_run_dump(RunDump* dump, uint64_t last_tick, std::ostream& err) {
  // A null dump means no path was given, which counts as success.
  if (dump == nullptr) return true;
  auto finished = dump->finish(last_tick);
  if (finished) return true;
  err << finished.error() << '\n';
  return false;
}

}  // namespace sim_shell::cli
