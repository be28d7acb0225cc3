/*
 * Checks a board against a table of port levels over time. parse_vectors turns the text into a
 * header with named columns and rows with rising ticks; check_vectors finds the port behind each
 * column, advances a BoardRun to each row's tick, compares the outputs and then sets the inputs.
 * Because the comparison comes first, a row's inputs can affect later rows only. run_vectors_test
 * adds an optional VCD dump through the on_tick callback and turns the verdict into messages and
 * an exit status.
 */
#include "sim_shell/cli/vectors.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <utility>

#include "sim_shell/cli/board_run.h"
#include "sim_shell/cli/cli.h"
#include "sim_shell/cli/simulate.h"

namespace sim_shell::cli {
namespace {

using sim_core::board::Board;
using sim_core::board::Port;
using sim_core::board::PortKind;
using sim_core::cell::Cell;

constexpr std::string_view kVcdVersion = "kelvari-cli test";
constexpr std::string_view kSeparator = "|";

int code(ExitCode exit_code) { return static_cast<int>(exit_code); }

// A newline is not listed, because parse_vectors has already split the text there. Counting '\r'
// as white space lets files with CRLF line ends parse.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of a line: white space separates them, and "|" is a word of its own even
// where it touches its neighbours.
std::vector<std::string_view> words_of(std::string_view line) {
  // The words are views into line, so the text behind it must outlive them. "0 1|X" gives "0",
  // "1", "|" and "X".
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    if (is_space(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '|') {
      words.push_back(line.substr(i, 1));
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && !is_space(line[i]) && line[i] != '|') ++i;
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string_view trimmed_start(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && is_space(line[i])) ++i;
  return line.substr(i);
}

bool is_blank_or_comment(std::string_view line) {
  const std::string_view rest = trimmed_start(line);
  // The empty test has to come first, as front() on an empty view is undefined.
  return rest.empty() || rest.front() == '#';
}

std::optional<uint32_t> parse_tick(std::string_view word) {
  uint64_t value = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  // Reading into an unsigned type makes from_chars refuse a minus sign, and a number too large for
  // 64 bits sets error. The limit is applied before the cast, so the tick is not cut short.
  if (word.empty() || error != std::errc{} || stop != end || value > kMaxSimulateTicks) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::string quoted(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result += '"';
  result += text;
  result += '"';
  return result;
}

// The header's words after "tick", split at "|".
sim_core::Expected<VectorTable, TableError> parse_header(uint32_t line_number,
                                                         const std::vector<std::string_view>& words) {
  using Failure = sim_core::Unexpected<TableError>;
  VectorTable table;
  table.header_line = line_number;
  bool after_separator = false;
  // Starts at 1 because the caller has already matched words[0] as "tick".
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word == kSeparator) {
      if (after_separator) return Failure{{line_number, "the header has more than one |"}};
      after_separator = true;
      continue;
    }
    // A port may be set and checked, but neither twice.
    std::vector<std::string>& side = after_separator ? table.outputs : table.inputs;
    for (const std::string& seen : side) {
      if (seen == word) return Failure{{line_number, "column " + quoted(word) + " is named twice"}};
    }
    side.emplace_back(word);
  }
  // Either side may be empty, as in "tick | Y", but the separator itself is required.
  if (!after_separator) return Failure{{line_number, "the header needs a | between the inputs and the outputs"}};
  return table;
}

sim_core::Expected<VectorRow, TableError> parse_row(uint32_t line_number, const std::vector<std::string_view>& words,
                                                    const VectorTable& table) {
  using Failure = sim_core::Unexpected<TableError>;
  // A row holds the tick, the inputs, the separator and the outputs. With two inputs and one
  // output that makes 2 + 2 + 1 = 5 words, with the separator at index 3 and the output at index
  // 4.
  const size_t expected_words = 2 + table.inputs.size() + table.outputs.size();
  const size_t separator_at = 1 + table.inputs.size();
  // The count is compared first, which keeps the index separator_at within words.
  if (words.size() != expected_words || words[separator_at] != kSeparator) {
    return Failure{{line_number, "expected a tick, " + std::to_string(table.inputs.size()) + " input levels, | and " +
                                     std::to_string(table.outputs.size()) + " output levels"}};
  }
  VectorRow row;
  row.line = line_number;
  const std::optional<uint32_t> tick = parse_tick(words[0]);
  if (!tick) {
    return Failure{{line_number, "the tick must be a whole number from 0 to " + std::to_string(kMaxSimulateTicks) +
                                     ", not " + quoted(words[0])}};
  }
  row.tick = *tick;
  for (size_t i = 0; i < table.inputs.size(); ++i) {
    const std::string_view level = words[1 + i];
    if (level != "0" && level != "1") {
      return Failure{{line_number, "input " + table.inputs[i] + " takes 0 or 1, not " + quoted(level)}};
    }
    row.inputs.push_back(level == "1" ? 1 : 0);
  }
  for (size_t i = 0; i < table.outputs.size(); ++i) {
    const std::string_view level = words[separator_at + 1 + i];
    if (level == "0") {
      row.outputs.push_back(ExpectedLevel::Low);
    } else if (level == "1") {
      row.outputs.push_back(ExpectedLevel::High);
    } else if (level == "X" || level == "x") {
      row.outputs.push_back(ExpectedLevel::DontCare);
    } else {
      return Failure{{line_number, "output " + table.outputs[i] + " takes 0, 1 or X, not " + quoted(level)}};
    }
  }
  return row;
}

// Where a column's port is: the one port whose label is the column's name.
sim_core::Expected<Cell, std::string> find_port(const Board& board, const std::string& label) {
  // The search goes through the whole board instead of ending at the first match, so that a label
  // carried by several ports is refused and the message can say how many there are.
  std::optional<Cell> found;
  size_t count = 0;
  for (const auto& entry : board.cells()) {
    if (!entry.value.port || entry.value.port->label != label) continue;
    if (!found || sim_core::cell::row_major_less(entry.cell, *found)) found = entry.cell;
    ++count;
  }
  if (count == 0) return sim_core::Unexpected{quoted(label) + " names no port of the board"};
  if (count > 1) {
    return sim_core::Unexpected{quoted(label) + " names " + std::to_string(count) + " ports of the board"};
  }
  return *found;
}

// Dereferences without a test, so the cell must hold a port, as those returned by find_port do.
// The reference points into the board and must not be kept beyond it.
const Port& port_at(const Board& board, Cell cell) { return *board.get(cell)->port; }

// Compares cells, not labels, and returns ports.size() when no column has the cell.
size_t column_index(const std::vector<PortColumn>& ports, Cell cell) {
  for (size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].cell == cell) return i;
  }
  return ports.size();
}

}  // namespace

// Reads line by line in two phases: up to the header, then rows. Lines are counted from 1, blank
// lines and comments included, so that errors name the line an editor shows. The first error ends
// the parse.
sim_core::Expected<VectorTable, TableError> parse_vectors(std::string_view text) {
  using Failure = sim_core::Unexpected<TableError>;
  std::optional<VectorTable> table;
  uint32_t line_number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // On a last line without a newline end is text.size(), so start moves past it and the loop
    // ends. A final newline does not count as an extra empty line.
    start = end + 1;
    ++line_number;

    if (!table) {
      std::string_view rest = trimmed_start(line);
      // The header may be written as a comment: "# tick A | Y" works like "tick A | Y". This is
      // why the header is looked for before comments are skipped, and why an early comment
      // starting with the word tick is read as one.
      if (!rest.empty() && rest.front() == '#') rest = rest.substr(1);
      const std::vector<std::string_view> words = words_of(rest);
      if (!words.empty() && words.front() == "tick") {
        auto header = parse_header(line_number, words);
        if (!header) return Failure{std::move(header).error()};
        table = std::move(*header);
        continue;
      }
      if (is_blank_or_comment(line)) continue;
      return Failure{{line_number, "expected the header first: tick, the input labels, | and the output labels"}};
    }

    if (is_blank_or_comment(line)) continue;
    // Row values contain no '#', so the rest of the line can be cut off as a comment. Something is
    // left before it, because lines that start with '#' were skipped above.
    if (const size_t comment = line.find('#'); comment != std::string_view::npos) line = line.substr(0, comment);
    auto row = parse_row(line_number, words_of(line), *table);
    if (!row) return Failure{std::move(row).error()};
    // Ticks must rise strictly, since check_vectors can only move the run forwards. The first row
    // has nothing to be compared with.
    if (!table->rows.empty() && row->tick <= table->rows.back().tick) {
      return Failure{{line_number, "tick " + std::to_string(row->tick) + " does not come after tick " +
                                       std::to_string(table->rows.back().tick)}};
    }
    table->rows.push_back(std::move(*row));
  }
  if (!table) return Failure{{line_number == 0 ? 1 : line_number, "no header: tick, inputs, | and outputs"}};
  if (table->rows.empty()) return Failure{{table->header_line, "the table has no rows"}};
  return std::move(*table);
}

sim_core::Expected<TestArgs, std::string> parse_test_args(const std::vector<std::string>& args) {
  using Failure = sim_core::Unexpected<std::string>;
  TestArgs result;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--vcd") {
      if (result.vcd_path) return Failure{"--vcd given twice"};
      if (i + 1 == args.size()) return Failure{"--vcd needs a value"};
      if (auto problem = take_vcd_path(result.vcd_path, args[++i])) return Failure{std::move(*problem)};
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here, as its size is 1; it counts as a file name and means
      // standard input.
      return Failure{"unknown option " + quoted(arg) + " for test"};
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return Failure{"test takes BOARD and VECTORS"};
  // Standard input can be read to its end just once, so it cannot supply both texts.
  if (files[0] == "-" && files[1] == "-") return Failure{"BOARD and VECTORS cannot both be standard input"};
  result.board_path = files[0];
  result.vectors_path = files[1];
  return result;
}

// Resolves the columns first, so a bad label is reported before a tick is run. on_tick, if set,
// sees tick 0 and then the state after each advance. The verdict returned at the first failure
// keeps the last_tick and slowest_response gathered up to then.
VectorsVerdict check_vectors(Board board, const VectorTable& table, uint64_t max_ticks,
                             const std::function<void(const BoardRun&)>& on_tick) {
  VectorsVerdict verdict;
  // Fills the shared verdict and returns a copy of it, so last_tick must be set before the call.
  // Mismatches go through here too, not just faults of the table.
  const auto bad_table = [&](VectorsVerdict::Kind kind, std::string message, uint32_t line) {
    verdict.kind = kind;
    verdict.message = std::move(message);
    verdict.line = line;
    return verdict;
  };
  std::vector<Cell> input_cells;
  for (const std::string& label : table.inputs) {
    auto cell = find_port(board, label);
    if (!cell) return bad_table(VectorsVerdict::Kind::BadTable, cell.error(), table.header_line);
    if (port_at(board, *cell).kind != PortKind::Input) {
      return bad_table(VectorsVerdict::Kind::BadTable, quoted(label) + " is not an input port, so no row can set it",
                       table.header_line);
    }
    input_cells.push_back(*cell);
  }
  std::vector<Cell> output_cells;
  for (const std::string& label : table.outputs) {
    auto cell = find_port(board, label);
    if (!cell) return bad_table(VectorsVerdict::Kind::BadTable, cell.error(), table.header_line);
    // Unlike an input column, an output column may name a port of any kind, because checking a
    // level does not need a click.
    output_cells.push_back(*cell);
  }

  // The board belongs to the run from here on. Later reads go through run.board(), which shows the
  // effect of clicks.
  BoardRun run(std::move(board));
  std::vector<size_t> output_columns;
  for (const Cell cell : output_cells) output_columns.push_back(column_index(run.ports(), cell));
  // The tick each checked output last changed its level, for the response time.
  std::vector<uint64_t> changed_at(output_columns.size(), 0);
  std::vector<uint8_t> previous(output_columns.size(), 0);
  // Starting from the levels at tick 0 keeps the first advance from counting an output that is
  // simply high as changed.
  for (size_t i = 0; i < output_columns.size(); ++i) previous[i] = run.port_levels()[output_columns[i]];
  if (on_tick) on_tick(run);

  uint64_t inputs_set_at = 0;
  for (const VectorRow& row : table.rows) {
    // Tested before advancing, so no ticks are spent on a row that cannot be reached. Earlier rows
    // have been checked by then, and a mismatch in one of them is reported instead.
    if (row.tick > max_ticks) {
      verdict.last_tick = run.tick();
      return bad_table(VectorsVerdict::Kind::TooLong,
                       "tick " + std::to_string(row.tick) + " lies beyond the " + std::to_string(max_ticks) +
                           " ticks a check may run",
                       row.line);
    }
    // A row at tick 0 does not advance at all: it is compared with the starting state.
    while (run.tick() < row.tick) {
      run.advance();
      for (size_t i = 0; i < output_columns.size(); ++i) {
        const uint8_t level = run.port_levels()[output_columns[i]];
        // A later change overwrites an earlier one, so an output that flickers counts as settled
        // at its last change before the row.
        if (level != previous[i]) changed_at[i] = run.tick();
        previous[i] = level;
      }
      if (on_tick) on_tick(run);
    }
    verdict.last_tick = run.tick();
    for (size_t i = 0; i < row.outputs.size(); ++i) {
      if (row.outputs[i] == ExpectedLevel::DontCare) continue;
      const uint8_t actual = run.port_levels()[output_columns[i]];
      const uint8_t expected = row.outputs[i] == ExpectedLevel::High ? 1 : 0;
      if (actual == expected) {
        // Inputs set at tick 10, an output that last changes at 13 and a matching row at 20 give a
        // response of 3. A change no later than inputs_set_at is no answer to those inputs, and
        // leaving it out also keeps the unsigned subtraction from wrapping.
        if (changed_at[i] > inputs_set_at) {
          verdict.slowest_response = std::max(verdict.slowest_response, changed_at[i] - inputs_set_at);
        }
        continue;
      }
      return bad_table(VectorsVerdict::Kind::Mismatch,
                       "tick " + std::to_string(row.tick) + ": " + table.outputs[i] + " expected " +
                           std::to_string(expected) + ", got " + std::to_string(actual),
                       row.line);
    }
    for (size_t i = 0; i < row.inputs.size(); ++i) {
      // A click flips the input, so it is sent only when the port's state in the run's board
      // differs from the wanted level. A row that repeats a 1 leaves the port alone.
      const bool high = port_at(run.board(), input_cells[i]).initial_state;
      if (high != (row.inputs[i] == 1)) run.click(input_cells[i]);
    }
    // Moves on with each row, even when no input needed a click, so responses are measured from
    // the latest row.
    inputs_set_at = run.tick();
  }
  return verdict;
}

int run_vectors_test(const TestArgs& args, Board board, const VectorTable& table, std::ostream& out, std::ostream& err,
                     const platform::EnvLookup& env) {
  // Opened once the columns are known to name ports, so a bad table leaves no file.
  std::unique_ptr<RunDump> vcd;
  std::optional<std::string> vcd_error;
  const auto dump = [&](const BoardRun& run) {
    // The call for tick 0 comes once, after the columns are resolved, and opens the dump. If that
    // fails, vcd stays null, later calls do nothing and the check still runs to its end.
    if (run.tick() == 0) {
      auto started = RunDump::start(args.vcd_path, env, run, std::string(kVcdVersion));
      if (!started) {
        vcd_error = started.error();
        return;
      }
      vcd = std::move(*started);
    } else if (vcd) {
      vcd->sample(run.tick(), run.port_levels());
    }
  };
  // With the largest 64-bit number as the limit, no row's tick can exceed it. Without a VCD path
  // the callback is empty, and check_vectors skips it.
  const VectorsVerdict verdict = check_vectors(std::move(board), table, std::numeric_limits<uint64_t>::max(),
                                               args.vcd_path ? std::function<void(const BoardRun&)>(dump) : nullptr);
  // A dump that could not be opened takes precedence over the verdict, even when the rows hold.
  if (vcd_error) {
    err << *vcd_error << '\n';
    return code(ExitCode::Usage);
  }
  if (verdict.kind == VectorsVerdict::Kind::BadTable || verdict.kind == VectorsVerdict::Kind::TooLong) {
    err << "vectors line " << verdict.line << ": " << verdict.message << '\n';
    return code(ExitCode::Usage);
  }
  // Used after a mismatch as well as after success, so the trace reaches the tick where the check
  // ended.
  const auto finish_dump = [&] { return finish_run_dump(vcd.get(), verdict.last_tick, err); };
  // A mismatch is the result of the check and not a usage error, so it goes to standard output and
  // gets a status of its own.
  if (verdict.kind == VectorsVerdict::Kind::Mismatch) {
    out << verdict.message << " (vectors line " << verdict.line << ")\n";
    out.flush();
    if (!finish_dump()) return code(ExitCode::Usage);
    return code(ExitCode::Refused);
  }
  out << "ok: " << table.rows.size() << (table.rows.size() == 1 ? " row holds" : " rows hold") << ", ticks 0 to "
      << verdict.last_tick << '\n';
  out.flush();
  if (!out) {
    err << "cannot write standard output\n";
    return code(ExitCode::Usage);
  }
  if (!finish_dump()) return code(ExitCode::Usage);
  return code(ExitCode::Success);
}

}  // namespace sim_shell::cli
