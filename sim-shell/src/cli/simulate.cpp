/*
 * Runs a board for a set number of ticks and writes one record of port and probe states per tick,
 * as text or JSON, with an optional VCD dump alongside. parse_simulate_args only reads the command
 * line; run_simulate then checks the toggles against the board, opens the dump, starts the
 * simulation and loops over clicks, tick and record. The port list is built once, and its order is
 * shared by the levels, the records and the dump's signal names. A bad toggle, date or dump path
 * is refused before the first record.
 */
#include "sim_shell/cli/simulate.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "sim_core/board/names.h"
#include "sim_core/sim/port_click.h"
#include "sim_core/sim/sim_state.h"
#include "sim_shell/cli/cli.h"
#include "sim_shell/cli/vcd.h"

namespace sim_shell::cli {
namespace {

using sim_core::board::Board;
using sim_core::board::Port;
using sim_core::board::port_kind_name;
using sim_core::cell::Cell;
using sim_core::electrical::CellLiveState;
namespace commands = sim_core::sim::commands;

constexpr std::string_view kVcdVersion = "kelvari-cli simulate";

int code(ExitCode exit_code) { return static_cast<int>(exit_code); }

// A whole decimal number: optional minus sign, digits, nothing else.
std::optional<int64_t> parse_whole(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no leading space or plus sign and reports overflow as an error; comparing
  // stop with the end rejects trailing text such as "12x".
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::optional<int32_t> parse_i32(std::string_view text) {
  const auto value = parse_whole(text);
  if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*value);
}

std::optional<Cell> parse_cell(std::string_view text) {
  // Split at the first comma; a second one lands in the y part, so "1,2,3" fails on "2,3".
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = parse_i32(text.substr(0, comma));
  const auto y = parse_i32(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return Cell{*x, *y};
}

// "3,4@10" means a click on cell (3, 4) after record 10 and before tick 11. The original text is
// kept so an error can quote it as typed.
std::optional<PortToggle> parse_toggle(const std::string& text) {
  const size_t at = text.find('@');
  if (at == std::string::npos) return std::nullopt;
  const auto cell = parse_cell(std::string_view(text).substr(0, at));
  const auto tick = parse_i32(std::string_view(text).substr(at + 1));
  if (!cell || !tick || *tick < 0) return std::nullopt;
  return PortToggle{*cell, static_cast<uint32_t>(*tick), text};
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

std::string coordinate_name(Cell c) { return std::to_string(c.x) + "," + std::to_string(c.y); }

// A label as one word of a text record: white space and control characters would split
// the record or its line.
std::string one_word(const std::string& label) {
  std::string word = label;
  for (char& c : word) {
    // As a signed char, UTF-8 bytes from 0x80 up would be negative and be replaced; unsigned, they
    // pass through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) c = '_';
  }
  return word;
}

// One port of the board as it appears in every record.
struct PortColumn {
  Cell cell;
  std::string name;       // label, or x,y when the label cannot name the port alone
  std::string json_head;  // the port's JSON object up to the level
};

// Every port of the board in (y, x) order. Names are unique: a port goes by its label
// unless the label is empty, shared with another port, or spells another port's x,y.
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
    // Counted after one_word, because labels such as "A B" and "A_B" differ on the board but would
    // print the same.
    ++label_uses[one_word(port->label)];
    coordinate_names.insert(coordinate_name(cell));
  }

  std::vector<PortColumn> columns;
  columns.reserve(ports.size());
  for (const auto& [cell, port] : ports) {
    const std::string word = one_word(port->label);
    const std::string own = coordinate_name(cell);
    // Two ports labelled "A" both fall back to coordinates. A port at 1,2 labelled "3,4" does so
    // as well when another port sits at 3,4; labelled "1,2" and sharing that with no other port,
    // it keeps its label, since that is its own position.
    const bool by_label = !word.empty() && label_uses[word] == 1 && (word == own || coordinate_names.count(word) == 0);
    // The JSON form carries the board's label, not the one_word form; the library escapes it, and
    // bytes that are not UTF-8 are replaced instead of throwing.
    const std::string label_json =
        nlohmann::json(port->label).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    columns.push_back(PortColumn{cell, by_label ? word : own,
                                 "{\"x\": " + std::to_string(cell.x) + ", \"y\": " + std::to_string(cell.y) +
                                     ", \"label\": " + label_json + ", \"kind\": \"" +
                                     std::string(port_kind_name(port->kind)) + "\", \"level\": "});
  }
  return columns;
}

char digit(uint8_t flag) { return flag ? '1' : '0'; }

// The six live flags of a probed cell, in output order: the letter of the text form and
// the key of the JSON form.
struct LiveFlag {
  char letter;
  const char* json_key;
  uint8_t CellLiveState::*member;
};
constexpr LiveFlag kLiveFlags[] = {
    {'m', "metal", &CellLiveState::metal},           {'b', "metal_overlay", &CellLiveState::metal_overlay},
    {'s', "silicon", &CellLiveState::silicon},       {'g', "silicon_overlay", &CellLiveState::silicon_overlay},
    {'c', "conducting", &CellLiveState::conducting}, {'p', "port", &CellLiveState::port},
};

// Overwrites line, so one buffer can serve every tick. levels must match ports index by index, and
// probed must match probes. A record looks like "tick 3  A=1 @2,5=m1b0s0g0c0p0": the space added
// before the first loop makes the gap after the tick number two wide.
void append_text_record(std::string& line, uint64_t tick, const std::vector<PortColumn>& ports,
                        const std::vector<uint8_t>& levels, const std::vector<Cell>& probes,
                        const std::vector<CellLiveState>& probed) {
  line = "tick " + std::to_string(tick);
  if (!ports.empty() || !probes.empty()) line += ' ';
  for (size_t i = 0; i < ports.size(); ++i) {
    line += ' ';
    line += ports[i].name;
    line += '=';
    line += digit(levels[i]);
  }
  for (size_t i = 0; i < probes.size(); ++i) {
    const CellLiveState& s = probed[i];
    line += " @" + coordinate_name(probes[i]) + "=";
    for (const LiveFlag& flag : kLiveFlags) {
      line += flag.letter;
      line += digit(s.*flag.member);
    }
  }
  line += '\n';
}

// Pieces are joined by hand around each port's prepared json_head, so only the level is added per
// tick. Empty lists are still written as [], so both keys are there in every record.
void append_json_record(std::string& line, uint64_t tick, const std::vector<PortColumn>& ports,
                        const std::vector<uint8_t>& levels, const std::vector<Cell>& probes,
                        const std::vector<CellLiveState>& probed) {
  line = "{\"tick\": " + std::to_string(tick) + ", \"ports\": [";
  for (size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) line += ", ";
    line += ports[i].json_head;
    line += digit(levels[i]);
    line += '}';
  }
  line += "], \"probes\": [";
  for (size_t i = 0; i < probes.size(); ++i) {
    const CellLiveState& s = probed[i];
    if (i > 0) line += ", ";
    line += "{\"x\": " + std::to_string(probes[i].x) + ", \"y\": " + std::to_string(probes[i].y);
    for (const LiveFlag& flag : kLiveFlags) {
      line += ", \"";
      line += flag.json_key;
      line += "\": ";
      line += digit(s.*flag.member);
    }
    line += '}';
  }
  line += "]}\n";
}

// The dump's date: SOURCE_DATE_EPOCH when set, so repeated runs write the same file.
sim_core::Expected<std::string, std::string> dump_date(const platform::EnvLookup& env) {
  const std::optional<std::string> fixed = env("SOURCE_DATE_EPOCH");
  if (!fixed) return vcd_date_text(static_cast<int64_t>(std::time(nullptr)));
  const auto seconds = parse_whole(*fixed);
  // A value that is set but malformed, even an empty one, is an error; falling back to the clock
  // would quietly make the dump differ between runs.
  if (!seconds) {
    return sim_core::Unexpected{"SOURCE_DATE_EPOCH must be a whole number of seconds, not " + in_quotes(*fixed)};
  }
  return vcd_date_text(*seconds);
}

// Clicks the port at `cell` the way Interact mode does.
void click(sim_core::sim::SimState& sim, Cell cell) {
  // Built from the board as it stands now, after earlier clicks, so it is asked for at click time
  // and not prepared ahead. Without a command the call does nothing.
  std::optional<commands::ApplyEditsUnrecorded> command = sim_core::sim::port_click_command(sim.board, cell);
  if (!command) return;
  std::vector<sim_core::sim::Command> list;
  list.emplace_back(std::move(*command));
  sim_core::sim::apply_commands(sim, std::move(list));
}

}  // namespace

sim_core::Expected<SimulateArgs, std::string> parse_simulate_args(const std::vector<std::string>& args) {
  using Failure = sim_core::Unexpected<std::string>;
  SimulateArgs result;
  bool have_board = false;
  bool have_ticks = false;
  bool have_format = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool is_option =
        arg == "--ticks" || arg == "--toggle" || arg == "--probe" || arg == "--format" || arg == "--vcd";
    if (!is_option) {
      if (arg.size() > 1 && arg[0] == '-') return Failure{"unknown option " + in_quotes(arg) + " for simulate"};
      if (have_board) {
        return Failure{"simulate takes one BOARD, got " + in_quotes(result.board_path) + " and " + in_quotes(arg)};
      }
      result.board_path = arg;
      have_board = true;
      continue;
    }
    if (i + 1 == args.size()) return Failure{arg + " needs a value"};
    // Taken as it is, even with a leading dash, which lets "--probe -1,2" work; "--ticks --probe"
    // therefore fails on the value instead of a missing one.
    const std::string& value = args[++i];
    if (arg == "--ticks") {
      if (have_ticks) return Failure{"--ticks given twice"};
      const auto ticks = parse_whole(value);
      if (!ticks || *ticks < 0 || *ticks > kMaxSimulateTicks) {
        return Failure{"--ticks takes a whole number from 0 to " + std::to_string(kMaxSimulateTicks) + ", not " +
                       in_quotes(value)};
      }
      result.ticks = static_cast<uint32_t>(*ticks);
      have_ticks = true;
    } else if (arg == "--toggle") {
      auto toggle = parse_toggle(value);
      if (!toggle) {
        return Failure{
            "--toggle takes X,Y@T: whole numbers, X and Y from -2147483648 to 2147483647, T from 0 to "
            "2147483647, not " +
            in_quotes(value)};
      }
      // --toggle and --probe may repeat and add up in order; the other options are refused the
      // second time.
      result.toggles.push_back(std::move(*toggle));
    } else if (arg == "--probe") {
      const auto cell = parse_cell(value);
      if (!cell) {
        return Failure{"--probe takes X,Y: whole numbers from -2147483648 to 2147483647, not " + in_quotes(value)};
      }
      result.probes.push_back(*cell);
    } else if (arg == "--format") {
      if (have_format) return Failure{"--format given twice"};
      if (value == "text") {
        result.format = RecordFormat::Text;
      } else if (value == "json") {
        result.format = RecordFormat::Json;
      } else {
        return Failure{"--format takes text or json, not " + in_quotes(value)};
      }
      have_format = true;
    } else {
      if (result.vcd_path) return Failure{"--vcd given twice"};
      // Standard output already carries the records.
      if (value.empty() || value == "-") return Failure{"--vcd needs a file name, not " + in_quotes(value)};
      result.vcd_path = value;
    }
  }
  if (!have_board) return Failure{"simulate needs a BOARD"};
  return result;
}

int run_simulate(const SimulateArgs& args, Board board, std::ostream& out, std::ostream& err,
                 const platform::EnvLookup& env) {
  // Every toggle must hit a port a click changes; a typo would otherwise go unnoticed.
  for (const PortToggle& toggle : args.toggles) {
    // Done before the dump is opened, since opening truncates: a mistyped toggle leaves an
    // existing file as it was.
    if (!sim_core::sim::port_click_command(board, toggle.cell)) {
      err << "--toggle " << toggle.spelled << ": the cell at (" << toggle.cell.x << ", " << toggle.cell.y
          << ") has no input or clock port\n";
      return code(ExitCode::Usage);
    }
  }

  std::ofstream vcd_file;
  std::optional<VcdWriter> vcd;
  // Must come before the board is moved into LoadBoard. The columns own their strings and hold no
  // pointer into the board.
  const std::vector<PortColumn> ports = port_columns(board);
  if (args.vcd_path) {
    auto date = dump_date(env);
    if (!date) {
      err << date.error() << '\n';
      return code(ExitCode::Usage);
    }
    errno = 0;
    vcd_file.open(*args.vcd_path, std::ios::binary | std::ios::trunc);
    if (!vcd_file) {
      err << "cannot write " << *args.vcd_path << ": " << (errno != 0 ? std::strerror(errno) : "cannot open") << '\n';
      return code(ExitCode::Usage);
    }
    std::vector<std::string> names;
    for (const PortColumn& port : ports) names.push_back(port.name);
    vcd.emplace(vcd_file, std::move(names), std::move(*date), std::string(kVcdVersion));
  }

  // Started exactly as the program starts a loaded board: compiled and settled.
  sim_core::sim::SimState sim;
  {
    std::vector<sim_core::sim::Command> start;
    start.emplace_back(commands::LoadBoard{std::move(board)});
    start.emplace_back(commands::SetPaused{false});
    sim_core::sim::apply_commands(sim, std::move(start));
  }

  // Toggles by time, keeping the command-line order among those of the same time.
  std::vector<size_t> order(args.toggles.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorts indices because args is const. Toggles at 5, 2 and 5 give the order 1, 0, 2: the stable
  // sort leaves the two at 5 as they were typed.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return args.toggles[a].before_tick < args.toggles[b].before_tick; });

  std::vector<uint8_t> levels(ports.size());
  std::vector<CellLiveState> probed(args.probes.size());
  std::string line;
  auto record = [&](uint64_t tick) {
    // Fills levels, which the VCD calls below read, so record must run before start and sample.
    for (size_t i = 0; i < ports.size(); ++i) levels[i] = sim.cell_live_state(ports[i].cell).port;
    for (size_t i = 0; i < args.probes.size(); ++i) probed[i] = sim.cell_live_state(args.probes[i]);
    if (args.format == RecordFormat::Text) {
      append_text_record(line, tick, ports, levels, args.probes, probed);
    } else {
      append_json_record(line, tick, ports, levels, args.probes, probed);
    }
    out << line;
  };

  // The settled state before any click or tick, so N ticks give N + 1 records.
  record(0);
  if (vcd) vcd->start(levels);
  size_t next_toggle = 0;
  // Also stops when output fails, instead of simulating on for nobody.
  for (uint32_t tick = 1; tick <= args.ticks && out; ++tick) {
    // A toggle with T = 0 lands before tick 1 and first shows in record 1. The loop takes every
    // toggle of the same T; with 5 ticks, tick - 1 runs from 0 to 4, so a later T is not reached.
    while (next_toggle < order.size() && args.toggles[order[next_toggle]].before_tick == tick - 1) {
      click(sim, args.toggles[order[next_toggle]].cell);
      ++next_toggle;
    }
    sim.tick();
    record(tick);
    if (vcd) vcd->sample(tick, levels);
  }

  out.flush();
  // Checked after the flush, since buffered text may fail only when it is really written. On this
  // path the dump is left without its finish call.
  if (!out) {
    err << "cannot write standard output\n";
    return code(ExitCode::Usage);
  }
  if (vcd) {
    vcd->finish(args.ticks);
    // Closing writes out what is still buffered, so a full disk may show up only here; the stream
    // is tested afterwards for that reason.
    vcd_file.close();
    if (!vcd_file) {
      err << "cannot write " << *args.vcd_path << ": write error\n";
      return code(ExitCode::Usage);
    }
  }
  return code(ExitCode::Success);
}

}  // namespace sim_shell::cli
