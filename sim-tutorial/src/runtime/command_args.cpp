#include "runtime/command_args.h"

#include <array>
#include <limits>

#include "sim_core/toolbox/toolbox_types.h"
#include "sim_tutorial/types/connections.h"
#include "sim_tutorial/types/vectors_check.h"

namespace sim_tutorial::runtime::command_args {
namespace {

using sim_core::toolbox::EditorMode;
using sim_core::toolbox::PortKind;
using sim_core::toolbox::ToolKind;
using types::TutorialConnections;
using types::WaitCondition;
using types::WaitKind;

// Digits only, at least one; false on overflow past `limit`.
bool parse_digits(std::string_view digits, uint64_t limit, uint64_t& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > limit) return false;
  }
  return true;
}

struct NamedCondition {
  std::string_view name;
  WaitKind kind;
  uint8_t parameter;
};

constexpr uint8_t code(ToolKind tool) { return static_cast<uint8_t>(tool); }
constexpr uint8_t code(PortKind kind) { return static_cast<uint8_t>(kind); }
constexpr uint8_t code(EditorMode mode) { return static_cast<uint8_t>(mode); }

// The conditions that need no more words: the user picks a tool, a port kind or a mode,
// or does something with the board.
constexpr std::array<NamedCondition, 23> kSimpleConditions{{
    {"tool_metal", WaitKind::ToolSelected, code(ToolKind::Metal)},
    {"tool_silicon_n", WaitKind::ToolSelected, code(ToolKind::SiliconN)},
    {"tool_silicon_p", WaitKind::ToolSelected, code(ToolKind::SiliconP)},
    {"tool_via", WaitKind::ToolSelected, code(ToolKind::Via)},
    {"tool_port", WaitKind::ToolSelected, code(ToolKind::Port)},
    {"port_kind_input", WaitKind::PortKindSelected, code(PortKind::Input)},
    {"port_kind_output", WaitKind::PortKindSelected, code(PortKind::Output)},
    {"port_kind_clock", WaitKind::PortKindSelected, code(PortKind::Clock)},
    {"port_kind_power", WaitKind::PortKindSelected, code(PortKind::PowerHigh)},
    {"mode_paint", WaitKind::ModeSelected, code(EditorMode::Paint)},
    {"mode_erase", WaitKind::ModeSelected, code(EditorMode::Erase)},
    {"mode_select", WaitKind::ModeSelected, code(EditorMode::Select)},
    {"mode_interact", WaitKind::ModeSelected, code(EditorMode::Interact)},
    {"placed_metal", WaitKind::PlacedMetal, 0},
    {"placed_silicon_n", WaitKind::PlacedSiliconN, 0},
    {"placed_silicon_p", WaitKind::PlacedSiliconP, 0},
    {"placed_via", WaitKind::PlacedVia, 0},
    {"placed_port", WaitKind::PlacedPort, 0},
    {"erased", WaitKind::Erased, 0},
    {"sim_running", WaitKind::SimRunning, 0},
    {"sim_stopped", WaitKind::SimStopped, 0},
    {"sim_paused", WaitKind::SimPaused, 1},
    {"sim_unpaused", WaitKind::SimPaused, 0},
}};

// The conditions on one cell that take exactly x y.
constexpr std::array<NamedCondition, 4> kCellConditions{{
    {"cell_has_via", WaitKind::CellHasVia, 0},
    {"cell_has_port", WaitKind::CellHasPort, 0},
    {"port_low", WaitKind::PortLevel, 0},
    {"port_high", WaitKind::PortLevel, 1},
}};

WaitCondition at_cell(WaitKind kind, uint8_t parameter, uint8_t silicon, sim_core::cell::Cell cell) {
  return {kind, parameter, silicon, cell.x, cell.y, {}};
}

// x y and at least `min_directions` direction words.
std::optional<WaitCondition> parse_trace_condition(std::span<const std::string> words, size_t min_directions,
                                                   WaitKind kind, uint8_t silicon) {
  if (words.size() < 2 + min_directions) return std::nullopt;
  const auto cell = parse_cell_position(words.first(2));
  if (!cell) return std::nullopt;
  const TutorialConnections connections = TutorialConnections::from_directions(words.subspan(2));
  if (!connections.valid) return std::nullopt;
  return at_cell(kind, connections.mask, silicon, *cell);
}

// "cell_has_metal" x y dir dir [dir...]: a metal trace needs two ends.
std::optional<WaitCondition> parse_cell_has_metal(std::span<const std::string> words) {
  return parse_trace_condition(words, 2, WaitKind::CellHasMetal, 0);
}

// "cell_has_silicon_n" / "cell_has_silicon_p" x y dir [dir...].
std::optional<WaitCondition> parse_cell_has_silicon(std::span<const std::string> words, uint8_t silicon) {
  return parse_trace_condition(words, 1, WaitKind::CellHasSilicon, silicon);
}

}  // namespace

std::optional<int32_t> parse_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const uint64_t limit = negative ? uint64_t{1} << 31 : std::numeric_limits<int32_t>::max();
  uint64_t value = 0;
  if (!parse_digits(text, limit, value)) return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
}

std::optional<uint8_t> parse_u8(std::string_view text) {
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
  for (const NamedCondition& simple : kSimpleConditions) {
    if (name == simple.name) return {simple.kind, simple.parameter, 0, 0, 0, {}};
  }
  for (const NamedCondition& on_cell : kCellConditions) {
    if (name != on_cell.name) continue;
    const auto cell = parse_cell_position(rest);
    if (!cell) return {};
    return at_cell(on_cell.kind, on_cell.parameter, 0, *cell);
  }
  std::optional<WaitCondition> trace;
  if (name == "cell_has_metal") {
    trace = parse_cell_has_metal(rest);
  } else if (name == "cell_has_silicon_n") {
    trace = parse_cell_has_silicon(rest, static_cast<uint8_t>(sim_core::board::SiliconKind::N));
  } else if (name == "cell_has_silicon_p") {
    trace = parse_cell_has_silicon(rest, static_cast<uint8_t>(sim_core::board::SiliconKind::P));
  }
  return trace.value_or(WaitCondition{});
}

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

}  // namespace sim_tutorial::runtime::command_args
