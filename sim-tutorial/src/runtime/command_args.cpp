/*
 * Turns the words of a lesson's host command into typed values and spells them back for warnings.
 * Number parsing sits at the bottom: cell positions use it, and wait conditions build on cell
 * positions. Input that does not fit is reported through an empty optional or a condition of kind
 * None, never by a log entry here, so the caller decides what to warn about. The functions share
 * no state and can be called in any order.
 */
#include "runtime/command_args.h"

#include <limits>

#include "sim_tutorial/types/connections.h"
#include "sim_tutorial/types/vectors_check.h"
#include "sim_vocabulary/lesson.h"

namespace sim_tutorial::runtime::command_args {
namespace {

namespace lesson = sim_vocabulary::lesson;
using lesson::WaitKind;
using types::TutorialConnections;
using types::WaitCondition;

// Digits only, at least one; false on overflow past `limit`.
bool parse_digits(std::string_view digits, uint64_t limit, uint64_t& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checking after each digit keeps the value small: the limits used here are at most 2^31, so
    // the next multiplication by ten cannot wrap 64 bits.
    if (value > limit) return false;
  }
  return true;
}

WaitCondition at_cell(WaitKind kind, uint8_t parameter, uint8_t silicon, sim_core::cell::Cell cell) {
  return {kind, parameter, silicon, cell.x, cell.y, {}};
}

// x y and at least `min_directions` direction words.
std::optional<WaitCondition> parse_trace_condition(std::span<const std::string> words,
                                                   const lesson::NamedTraceCondition& trace) {
  // This check must come first, because taking the first two words of a shorter span is undefined.
  // With a minimum of 1 direction, "4 5" fails and at least three words are needed.
  if (words.size() < 2 + trace.min_directions) return std::nullopt;
  const auto cell = parse_cell_position(words.first(2));
  if (!cell) return std::nullopt;
  const TutorialConnections connections = TutorialConnections::from_directions(words.subspan(2));
  if (!connections.valid) return std::nullopt;
  return at_cell(trace.kind, connections.mask, trace.silicon, *cell);
}

}  // namespace

std::optional<int32_t> parse_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The negative range reaches one further than the positive: "-2147483648" parses while
  // "2147483648" does not. The sign is applied in 64 bits because 2^31 does not fit an int32_t.
  const uint64_t limit = negative ? uint64_t{1} << 31 : std::numeric_limits<int32_t>::max();
  uint64_t value = 0;
  if (!parse_digits(text, limit, value)) return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
}

std::optional<uint8_t> parse_u8(std::string_view text) {
  // A single plus sign is dropped; "-7" and "++7" then fail on the sign that remains.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  uint64_t value = 0;
  if (!parse_digits(text, 255, value)) return std::nullopt;
  return static_cast<uint8_t>(value);
}

std::optional<sim_core::cell::Cell> parse_cell_position(std::span<const std::string> words) {
  if (words.size() != 2) return std::nullopt;
  const auto x = parse_i32(words[0]);
  const auto y = parse_i32(words[1]);
  if (!x || !y) return std::nullopt;
  return sim_core::cell::Cell{*x, *y};
}

WaitCondition parse_wait_condition(std::span<const std::string> args) {
  if (args.empty()) return {};
  const std::string& name = args.front();
  const auto rest = args.subspan(1);
  if (name == "levels") {
    // x y high|low, once or more: a narration about several levels waits for all of them.
    if (rest.empty() || rest.size() % 3 != 0) return {};
    // "levels 3 4 high 5 4 low" leaves six words after the name and yields (3, 4, 1) and (5, 4,
    // 0). One bad triple discards the whole condition, so a partly read list is never returned.
    WaitCondition condition{WaitKind::PortLevels, 0, 0, 0, 0, {}};
    for (size_t i = 0; i < rest.size(); i += 3) {
      const auto cell = parse_cell_position(rest.subspan(i, 2));
      const std::string& level = rest[i + 2];
      if (!cell || (level != "high" && level != "low")) return {};
      condition.levels.push_back({cell->x, cell->y, static_cast<uint8_t>(level == "high" ? 1 : 0)});
    }
    return condition;
  }
  if (name == "vectors_pass") {
    if (rest.size() != 1 || !types::is_table_name(rest.front())) return {};
    return {WaitKind::VectorsPass, 0, 0, 0, 0, rest.front()};
  }
  // The tables are searched in turn and the first match wins. Words after a simple condition's
  // name are ignored, whereas a cell condition needs exactly two.
  for (const lesson::NamedCondition& simple : lesson::kSimpleConditions) {
    if (name == simple.name) return {simple.kind, simple.parameter, 0, 0, 0, {}};
  }
  for (const lesson::NamedCondition& on_cell : lesson::kCellConditions) {
    if (name != on_cell.name) continue;
    const auto cell = parse_cell_position(rest);
    if (!cell) return {};
    return at_cell(on_cell.kind, on_cell.parameter, 0, *cell);
  }
  for (const lesson::NamedTraceCondition& trace : lesson::kTraceConditions) {
    if (name == trace.name) return parse_trace_condition(rest, trace).value_or(WaitCondition{});
  }
  return {};
}

// Only quotes and backslashes are escaped; other bytes, line breaks included, pass through
// unchanged.
std::string debug_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string debug_first(std::span<const std::string> args) {
  if (args.empty()) return "None";
  return "Some(" + debug_string(args.front()) + ")";
}

std::string debug_list(std::span<const std::string> args) {
  std::string out = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_string(args[i]);
  }
  out += ']';
  return out;
}

// For set_tool with the single word x this gives: invalid set_tool command arguments: ["x"].
std::string invalid_arguments_message(std::string_view command, std::span<const std::string> args) {
  return "invalid " + std::string(command) + " command arguments: " + debug_list(args);
}

}  // namespace sim_tutorial::runtime::command_args
