/*
 * Turns the words of the simulate command into a SimulateArgs and runs a board for a set number of
 * ticks, printing a record of port levels and probed cells after each one. Parsing never sees a
 * board, so run_simulate has to check the toggles against it before handing it over to a BoardRun.
 * The state at tick 0 is recorded first; after that each tick applies its toggles, advances,
 * records and samples the optional VCD dump, in that order. The two record builders take parallel
 * vectors, where port i goes with level i and probe i with live state i.
 */
#include "sim_shell/cli/simulate.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <numeric>
#include <string_view>
#include <utility>

#include "sim_core/sim/port_click.h"
#include "sim_shell/cli/board_run.h"
#include "sim_shell/cli/cli.h"

namespace sim_shell::cli {
namespace {

using sim_core::board::Board;
using sim_core::cell::Cell;
using sim_core::electrical::CellLiveState;

constexpr std::string_view kVcdVersion = "kelvari-cli simulate";

int code(ExitCode exit_code) { return static_cast<int>(exit_code); }

// A whole decimal number: optional minus sign, digits, nothing else.
std::optional<int64_t> parse_whole(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars reports no error when it stops early: "12x" gives 12 with stop at the x, so the
  // comparison with end is what refuses it. A number too large for int64_t sets error, and a
  // leading plus sign or blank is refused as well.
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::optional<int32_t> parse_i32(std::string_view text) {
  const auto value = parse_whole(text);
  // The range is tested while the value is still 64 bits wide. 2147483648 parses as a whole number
  // but does not fit an int32_t, and the cast below would change it.
  if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*value);
}

std::optional<Cell> parse_cell(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = parse_i32(text.substr(0, comma));
  // Only the first comma splits the text, so "1,2,3" leaves "2,3" for y, which parse_i32 refuses.
  // An empty half, as in "1,", is refused the same way.
  const auto y = parse_i32(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return Cell{*x, *y};
}

std::optional<PortToggle> parse_toggle(const std::string& text) {
  const size_t at = text.find('@');
  if (at == std::string::npos) return std::nullopt;
  const auto cell = parse_cell(std::string_view(text).substr(0, at));
  const auto tick = parse_i32(std::string_view(text).substr(at + 1));
  // A negative tick has to be turned down before the cast to uint32_t, which would make a huge
  // tick of -1. The upper limit of 2147483647 comes from parse_i32.
  if (!cell || !tick || *tick < 0) return std::nullopt;
  // The toggle keeps the text as typed so that run_simulate can quote it in its error message.
  return PortToggle{*cell, static_cast<uint32_t>(*tick), text};
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

char digit(uint8_t flag) { return flag ? '1' : '0'; }

// The six live flags of a probed cell, in output order: the letter of the text form and
// the key of the JSON form.
struct LiveFlag {
  char letter;
  const char* json_key;
  // A pointer to member lets both record forms walk the same table with s.*flag.member. Reordering
  // the table changes the output of both.
  uint8_t CellLiveState::*member;
};
constexpr LiveFlag kLiveFlags[] = {
    {'m', "metal", &CellLiveState::metal},           {'b', "metal_overlay", &CellLiveState::metal_overlay},
    {'s', "silicon", &CellLiveState::silicon},       {'g', "silicon_overlay", &CellLiveState::silicon_overlay},
    {'c', "conducting", &CellLiveState::conducting}, {'p', "port", &CellLiveState::port},
};

// Replaces the content of line, despite the name, so one string can serve all records of a run.
// levels must be at least as long as ports, and probed as long as probes. Two blanks follow the
// tick when a column comes next: at tick 3 with one high port A and no probes the line is "tick 3
// A=1".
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

void append_json_record(std::string& line, uint64_t tick, const std::vector<PortColumn>& ports,
                        const std::vector<uint8_t>& levels, const std::vector<Cell>& probes,
                        const std::vector<CellLiveState>& probed) {
  line = "{\"tick\": " + std::to_string(tick) + ", \"ports\": [";
  for (size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) line += ", ";
    // json_head must leave an object open right where the level belongs, as just the digit and the
    // closing brace are added here. Levels and flags are written as the numbers 0 and 1, not as
    // true and false.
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

}  // namespace

// Walks the words once and returns the first problem found, so BOARD may stand before, between or
// after the options. --ticks and --format refuse to be repeated, while --toggle and --probe add to
// their lists in the order given. The have_ flags record that something was given, which the
// values in result cannot show.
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
      // A lone "-" has size 1, so it passes this test and is taken as the board path.
      if (arg.size() > 1 && arg[0] == '-') return Failure{"unknown option " + in_quotes(arg) + " for simulate"};
      if (have_board) {
        return Failure{"simulate takes one BOARD, got " + in_quotes(result.board_path) + " and " + in_quotes(arg)};
      }
      result.board_path = arg;
      have_board = true;
      continue;
    }
    if (i + 1 == args.size()) return Failure{arg + " needs a value"};
    // The next word is taken as the value whatever it looks like. "--ticks --probe" therefore
    // complains that "--probe" is not a number, and the increment keeps that word from being read
    // again as an option.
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
      if (auto problem = take_vcd_path(result.vcd_path, value)) return Failure{std::move(*problem)};
    }
  }
  if (!have_board) return Failure{"simulate needs a BOARD"};
  return result;
}

// Toggles are checked before the dump is started or a record is written, so a refused toggle
// leaves the output empty.
int run_simulate(const SimulateArgs& args, Board board, std::ostream& out, std::ostream& err,
                 const platform::EnvLookup& env) {
  // Every toggle must hit a port a click changes; a typo would otherwise go unnoticed.
  for (const PortToggle& toggle : args.toggles) {
    if (!sim_core::sim::port_click_command(board, toggle.cell)) {
      err << "--toggle " << toggle.spelled << ": the cell at (" << toggle.cell.x << ", " << toggle.cell.y
          << ") has no input or clock port\n";
      return code(ExitCode::Usage);
    }
  }

  // The board is moved away here, so code that reads it, like the toggle check, has to stand above
  // this line.
  BoardRun run(std::move(board));
  auto started = RunDump::start(args.vcd_path, env, run, std::string(kVcdVersion));
  if (!started) {
    err << started.error() << '\n';
    return code(ExitCode::Usage);
  }
  const std::unique_ptr<RunDump> vcd = std::move(*started);

  // Toggles by time, keeping the command-line order among those of the same time.
  std::vector<size_t> order(args.toggles.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return args.toggles[a].before_tick < args.toggles[b].before_tick; });

  std::vector<CellLiveState> probed(args.probes.size());
  std::string line;
  auto record = [&] {
    for (size_t i = 0; i < args.probes.size(); ++i) probed[i] = run.live_state(args.probes[i]);
    if (args.format == RecordFormat::Text) {
      append_text_record(line, run.tick(), run.ports(), run.port_levels(), args.probes, probed);
    } else {
      append_json_record(line, run.tick(), run.ports(), run.port_levels(), args.probes, probed);
    }
    out << line;
  };

  // Tick 0 shows the board before any toggle, even one given as @0.
  record();
  size_t next_toggle = 0;
  // A failed output stream ends the loop early, so a long run does not go on computing records
  // that nobody can receive.
  for (uint32_t tick = 1; tick <= args.ticks && out; ++tick) {
    // A toggle at T is clicked after record T and before the advance to T + 1: one given as @4
    // first shows in record 5. Equality is enough here because the order is sorted and tick - 1
    // takes each value from 0 upwards. A toggle whose time is not below args.ticks is not reached.
    while (next_toggle < order.size() && args.toggles[order[next_toggle]].before_tick == tick - 1) {
      run.click(args.toggles[order[next_toggle]].cell);
      ++next_toggle;
    }
    run.advance();
    record();
    if (vcd) vcd->sample(tick, run.port_levels());
  }

  // Buffered text may fail to be written only now, so the stream is flushed before its state
  // decides the exit status.
  out.flush();
  if (!out) {
    err << "cannot write standard output\n";
    return code(ExitCode::Usage);
  }
  if (!finish_run_dump(vcd.get(), args.ticks, err)) return code(ExitCode::Usage);
  return code(ExitCode::Success);
}

}  // namespace sim_shell::cli
