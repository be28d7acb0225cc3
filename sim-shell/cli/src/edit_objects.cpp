/*
 * Turns a JSON text holding an array of edit objects into a vector of BoardEdit values, or into
 * one message that names the place of the problem. The text becomes a DOM in a parse that also
 * refuses repeated keys, then each array element goes to read_edit, which picks a branch by "op"
 * and calls the small readers for its parts. The readers take a path such as edits[2].steps[0].x,
 * lengthened on the way down, so a failure deep inside names its exact spot. Failures travel as
 * exceptions to parse_edit_objects, so one bad edit discards the whole batch.
 */
#include "sim_shell/cli/edit_objects.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "sim_core/board/json.h"
#include "sim_core/board/names.h"

namespace sim_shell::cli {
namespace {

using nlohmann::json;
using sim_core::board::BoardEdit;
using sim_core::board::Cell;
using sim_core::board::Connections;
using sim_core::board::EraseTarget;
using sim_core::board::kDirectionNames;
using sim_core::board::kPortKindNames;
using sim_core::board::kSiliconKindNames;
using sim_core::board::NamedValue;
using sim_core::board::Port;
using sim_core::board::quoted_name_list;
using sim_core::board::SiliconKind;
using sim_core::board::TraceStep;
namespace edits = sim_core::board::edits;

// Thrown inside this file only and turned into the returned message at the boundary.
struct Malformed {
  // Already starts with the path; parse_edit_objects only puts "invalid edit objects: " in front.
  std::string message;
};

// Being noreturn lets the value-returning readers end in a call to this without a return statement
// after it.
[[noreturn]] void fail(const std::string& where, const std::string& problem) {
  throw Malformed{where + ": " + problem};
}

// The JSON library adds the quotes and escapes, so a key holding a quote or a line break still
// shows unambiguously in a message.
std::string json_quoted(std::string_view text) { return json(std::string(text)).dump(); }

// A short description of a value for messages: scalars as written, containers by kind.
std::string describe(const json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array";
  std::string text = value.dump();
  // Counted in bytes, including the quotes that dump() puts around a string. A text of 41 bytes or
  // more keeps its first 37 and gains three dots, 40 in all.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return value.is_string() ? "string " + text : text;
}

std::string member(const std::string& where, std::string_view key) { return where + "." + std::string(key); }

void require_object(const json& value, const std::string& where, std::string_view what) {
  if (!value.is_object()) fail(where, "expected " + std::string(what) + ", got " + describe(value));
}

// Refuses keys outside `allowed`, listing the ones that are allowed.
void check_keys(const json& object, const std::string& where, std::initializer_list<std::string_view> allowed,
                std::string_view owner) {
  // The value must already be known to be an object, which the callers ensure with require_object.
  // The first unknown key met ends the check, and the default json type iterates in sorted key
  // order, so that need not be the first one written.
  for (const auto& item : object.items()) {
    bool known = false;
    for (std::string_view key : allowed) known = known || item.key() == key;
    if (known) continue;
    std::string list;
    for (std::string_view key : allowed) list += (list.empty() ? "" : ", ") + json_quoted(key);
    fail(where, "unknown key " + json_quoted(item.key()) + " (" + std::string(owner) + " takes " + list + ")");
  }
}

// The reference points into the parsed document and is valid only as long as that document lives.
const json& require_key(const json& object, const std::string& where, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) fail(where, "missing key " + json_quoted(key));
  return *found;
}

// A null pointer means the key is absent. A key written with the JSON value null gives a real
// pointer instead, so the typed reader that follows refuses it.
const json* optional_key(const json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// An integer of any size the JSON reader keeps exactly, or nothing for other values.
std::optional<std::pair<bool, uint64_t>> integer_value(const json& value) {
  // The pair is a negative flag and a magnitude, which covers both 64-bit integer types of the
  // JSON library. The unsigned test comes first because is_number_integer() is also true for
  // unsigned values, and one above the int64_t maximum would not survive get<int64_t>(). Floats
  // match neither test, so 1.0 and 1e3 do not count as integers.
  if (value.is_number_unsigned()) return std::make_pair(false, value.get<uint64_t>());
  if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    // Negating the smallest int64_t directly would overflow, so the value is moved one step toward
    // zero first. For -5, -(-5 + 1) is 4 and adding 1 gives 5.
    if (v < 0) return std::make_pair(true, static_cast<uint64_t>(-(v + 1)) + 1);
    return std::make_pair(false, static_cast<uint64_t>(v));
  }
  return std::nullopt;
}

int32_t read_i32(const json& value, const std::string& where) {
  const auto integer = integer_value(value);
  if (integer) {
    const auto [negative, magnitude] = *integer;
    if (!negative && magnitude <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      return static_cast<int32_t>(magnitude);
    }
    // The negative range reaches one further than the positive: magnitude 2147483648 is accepted
    // and gives -2147483648. The negation is done in 64 bits because that magnitude does not fit
    // an int32_t.
    if (negative && magnitude <= uint64_t{1} << 31) {
      return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    }
  }
  fail(where, "expected a signed 32-bit integer, got " + describe(value));
}

uint32_t read_u32(const json& value, const std::string& where) {
  const auto integer = integer_value(value);
  // Checking the sign and the size before the cast refuses -1 and 4294967296 instead of wrapping
  // them to other values.
  if (integer && !integer->first && integer->second <= std::numeric_limits<uint32_t>::max()) {
    return static_cast<uint32_t>(integer->second);
  }
  fail(where, "expected an unsigned 32-bit integer, got " + describe(value));
}

bool read_bool(const json& value, const std::string& where) {
  if (!value.is_boolean()) fail(where, "expected true or false, got " + describe(value));
  return value.get<bool>();
}

// Returns a reference to the string inside the JSON value, not a copy, so the value must outlive
// its use.
const std::string& read_string(const json& value, const std::string& where) {
  if (!value.is_string()) fail(where, "expected a string, got " + describe(value));
  return value.get_ref<const std::string&>();
}

// Picks the value a string names from a fixed list of names.
template <typename T, size_t N>
T read_name(const json& value, const std::string& where, const NamedValue<T> (&names)[N], std::string_view what) {
  // The match is exact and case-sensitive. A value that is not a string skips the search and ends
  // in the same message as an unknown word, so both mistakes show the accepted names.
  if (value.is_string()) {
    for (const NamedValue<T>& entry : names) {
      if (value.get_ref<const std::string&>() == entry.name) return entry.value;
    }
  }
  fail(where, "expected " + std::string(what) + " " + quoted_name_list(names) + ", got " + describe(value));
}

// Only edit objects name erase targets; every other word is the board file's own.
constexpr NamedValue<EraseTarget> kEraseTargetNames[] = {
    {"metal", EraseTarget::Metal},     {"metal_bridge", EraseTarget::MetalBridge},
    {"silicon", EraseTarget::Silicon}, {"via", EraseTarget::Via},
    {"port", EraseTarget::Port},
};

// The failure message of read_name is built from this same table, so an entry added here is both
// accepted and listed.
constexpr NamedValue<sim_core::board::Turn> kTurnNames[] = {
    {"clockwise", sim_core::board::Turn::Clockwise},
    {"anticlockwise", sim_core::board::Turn::Anticlockwise},
};

// A board document written inline, read by the board file's own reader and rules.
std::shared_ptr<const sim_core::board::Board> read_board(const json& value, const std::string& where) {
  require_object(value, where, "a board object {\"version\": 1, \"cells\": [...]}");
  // The board reader takes text, so this part of the document is written back to JSON first.
  // Repeated keys inside the board were already refused by the parse of the whole text, which
  // matters because the DOM could no longer show them.
  auto board = sim_core::board::from_json(value.dump());
  if (!board) fail(where, board.error().message());
  // Shared and const, so copies of the edit can point at one board instead of each holding its
  // own.
  return std::make_shared<const sim_core::board::Board>(std::move(*board));
}

Connections read_connections(const json& value, const std::string& where) {
  if (!value.is_array()) fail(where, "expected an array of directions, got " + describe(value));
  // Directions are joined with OR, so their order does not matter, naming one twice changes
  // nothing, and an empty array gives 0.
  Connections connections = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    connections |= sim_core::cell::bit_of(
        read_name(value[i], where + "[" + std::to_string(i) + "]", kDirectionNames, "a direction"));
  }
  return connections;
}

// The braces evaluate left to right, so when both coordinates are wrong the message is about x.
Cell read_xy(const json& object, const std::string& where) {
  return Cell{read_i32(require_key(object, where, "x"), member(where, "x")),
              read_i32(require_key(object, where, "y"), member(where, "y"))};
}

// Checks only the shape of the steps. An empty array gives an empty list, and whether consecutive
// steps touch is not looked at here.
std::vector<TraceStep> read_steps(const json& value, const std::string& where) {
  if (!value.is_array()) fail(where, "expected an array of steps, got " + describe(value));
  std::vector<TraceStep> steps;
  steps.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    require_object(value[i], at, "a step object {\"x\", \"y\", \"connections\"}");
    check_keys(value[i], at, {"x", "y", "connections"}, "a step");
    const Cell cell = read_xy(value[i], at);
    steps.push_back(
        TraceStep{cell, read_connections(require_key(value[i], at, "connections"), member(at, "connections"))});
  }
  return steps;
}

std::vector<Cell> read_cell_list(const json& value, const std::string& where) {
  if (!value.is_array()) fail(where, "expected an array of [x, y] pairs, got " + describe(value));
  std::vector<Cell> cells;
  cells.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    // The size test must come before the indexing below, since reading past the end of a const
    // JSON array is undefined. It also refuses [1, 2, 3] rather than dropping the third number.
    if (!value[i].is_array() || value[i].size() != 2) {
      fail(at, "expected an [x, y] pair, got " + describe(value[i]));
    }
    cells.push_back(Cell{read_i32(value[i][0], at + "[0]"), read_i32(value[i][1], at + "[1]")});
  }
  return cells;
}

Port read_port(const json& value, const std::string& where) {
  require_object(value, where, "a port object");
  check_keys(value, where, {"kind", "label", "initial_state", "clock_period_ticks"}, "a port");
  Port port;
  port.kind = read_name(require_key(value, where, "kind"), member(where, "kind"), kPortKindNames, "a port kind");
  port.label = read_string(require_key(value, where, "label"), member(where, "label"));
  // When either optional key is absent, the field keeps the value a new Port starts with. Both
  // keys are accepted with every port kind here.
  if (const json* state = optional_key(value, "initial_state")) {
    port.initial_state = read_bool(*state, member(where, "initial_state"));
  }
  if (const json* period = optional_key(value, "clock_period_ticks")) {
    port.clock_period_ticks = read_u32(*period, member(where, "clock_period_ticks"));
  }
  return port;
}

// Reads the part of an erase_layer edit after "op". Whether "kind" is required or forbidden
// depends on "target", so the target is read first and the key set alone cannot decide it.
edits::EraseLayer read_erase_layer(const json& object, const std::string& where) {
  edits::EraseLayer erase;
  erase.cell = read_xy(object, where);
  const json& target = require_key(object, where, "target");
  erase.target = read_name(target, member(where, "target"), kEraseTargetNames, "an erase target");
  // Fetched as optional because only the switch below knows if its absence is an error.
  const json* kind = optional_key(object, "kind");
  const std::string kind_where = member(where, "kind");
  // The kind is stored as a plain byte whose meaning follows the target: a silicon kind for
  // silicon, a port kind for port. With the other targets it keeps its initial value.
  switch (erase.target) {
    case EraseTarget::Silicon:
      if (kind == nullptr) fail(where, "missing key \"kind\" (target \"silicon\" needs \"n\" or \"p\")");
      erase.kind = static_cast<uint8_t>(read_name(*kind, kind_where, kSiliconKindNames, "a silicon kind"));
      break;
    case EraseTarget::Port:
      if (kind == nullptr) fail(where, "missing key \"kind\" (target \"port\" needs a port kind)");
      erase.kind = static_cast<uint8_t>(read_name(*kind, kind_where, kPortKindNames, "a port kind"));
      break;
    case EraseTarget::Metal:
    case EraseTarget::MetalBridge:
    case EraseTarget::Via:
      // A kind here would be silently ignored by the board, which hides a mistake.
      if (kind != nullptr) fail(kind_where, "not used with target " + target.dump());
      break;
  }
  return erase;
}

// Each branch first checks the keys against its own list, so a key that fits another op is
// refused, and only then reads the values. Ops with the same shape share a branch and part ways at
// the return.
BoardEdit read_edit(const json& object, const std::string& where) {
  require_object(object, where, "an edit object");
  // Read before the key check because the allowed keys depend on it. The reference stays valid
  // while the document does, so the comparisons below need no copy.
  const std::string& op = read_string(require_key(object, where, "op"), member(where, "op"));
  const std::string owner = "op " + json_quoted(op);

  if (op == "paint_metal" || op == "paint_metal_bridge") {
    check_keys(object, where, {"op", "steps"}, owner);
    auto steps = read_steps(require_key(object, where, "steps"), member(where, "steps"));
    if (op == "paint_metal") return edits::PaintMetalTrace{std::move(steps)};
    return edits::PaintMetalBridgeTrace{std::move(steps)};
  }
  if (op == "paint_silicon") {
    check_keys(object, where, {"op", "kind", "steps"}, owner);
    const SiliconKind kind =
        read_name(require_key(object, where, "kind"), member(where, "kind"), kSiliconKindNames, "a silicon kind");
    return edits::PaintSiliconTrace{kind, read_steps(require_key(object, where, "steps"), member(where, "steps"))};
  }
  if (op == "place_via" || op == "remove_port") {
    check_keys(object, where, {"op", "x", "y"}, owner);
    const Cell cell = read_xy(object, where);
    if (op == "place_via") return edits::PlaceVia{cell};
    return edits::RemovePort{cell};
  }
  if (op == "set_port") {
    check_keys(object, where, {"op", "x", "y", "port"}, owner);
    const Cell cell = read_xy(object, where);
    return edits::SetPort{cell, read_port(require_key(object, where, "port"), member(where, "port"))};
  }
  if (op == "erase_layer") {
    // "kind" is let through for every target at this point; read_erase_layer decides whether it
    // belongs.
    check_keys(object, where, {"op", "x", "y", "target", "kind"}, owner);
    return read_erase_layer(object, where);
  }
  if (op == "move_cells" || op == "duplicate_cells") {
    check_keys(object, where, {"op", "cells", "dx", "dy"}, owner);
    auto cells = read_cell_list(require_key(object, where, "cells"), member(where, "cells"));
    const int32_t dx = read_i32(require_key(object, where, "dx"), member(where, "dx"));
    const int32_t dy = read_i32(require_key(object, where, "dy"), member(where, "dy"));
    if (op == "move_cells") return edits::MoveCells{std::move(cells), dx, dy};
    return edits::DuplicateCells{std::move(cells), dx, dy};
  }
  if (op == "rotate_cells") {
    check_keys(object, where, {"op", "cells", "turn"}, owner);
    auto cells = read_cell_list(require_key(object, where, "cells"), member(where, "cells"));
    return edits::RotateCells{
        std::move(cells), read_name(require_key(object, where, "turn"), member(where, "turn"), kTurnNames, "a turn")};
  }
  if (op == "mirror_cells") {
    check_keys(object, where, {"op", "cells"}, owner);
    return edits::MirrorCells{read_cell_list(require_key(object, where, "cells"), member(where, "cells"))};
  }
  if (op == "paste_board") {
    check_keys(object, where, {"op", "board", "dx", "dy"}, owner);
    auto board = read_board(require_key(object, where, "board"), member(where, "board"));
    const int32_t dx = read_i32(require_key(object, where, "dx"), member(where, "dx"));
    const int32_t dy = read_i32(require_key(object, where, "dy"), member(where, "dy"));
    return edits::PasteBoard{std::move(board), dx, dy};
  }
  if (op == "delete_cells") {
    check_keys(object, where, {"op", "cells"}, owner);
    return edits::DeleteCells{read_cell_list(require_key(object, where, "cells"), member(where, "cells"))};
  }
  // This list is written by hand, unlike those drawn from the name tables, so an op added above
  // must be added here too.
  fail(member(where, "op"), "unknown op " + json_quoted(op) +
                                " (expected \"paint_metal\", \"paint_metal_bridge\", \"paint_silicon\", \"place_via\", "
                                "\"set_port\", \"remove_port\", \"erase_layer\", \"move_cells\", \"duplicate_cells\", "
                                "\"delete_cells\", \"rotate_cells\", \"mirror_cells\" or \"paste_board\")");
}

// The DOM keeps only the last of repeated keys; a key written twice is a mistake worth
// reporting, so the parse watches for repeats itself and tracks where it is to name the
// object in the message.
json parse_without_repeated_keys(std::string_view text) {
  // One frame for each object or array still open, innermost last. Together the frames spell the
  // path to the place the parser has reached.
  struct Frame {
    bool array = false;
    size_t elements = 0;  // arrays: elements completed so far
    std::string key;      // objects: the key being read
    std::set<std::string> keys;
  };
  std::vector<Frame> frames;
  // Runs after each finished value, scalar or container, so in an array the count equals the index
  // of the element now being read. In an object nothing is counted, as the current key already
  // gives the place.
  auto element_done = [&] {
    if (!frames.empty() && frames.back().array) ++frames.back().elements;
  };
  auto watch = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        frames.emplace_back();
        frames.back().array = event == json::parse_event_t::array_start;
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        // The pop must come before the count: the finished container is an element of its parent,
        // and the parent is on top only after the pop.
        frames.pop_back();
        element_done();
        break;
      case json::parse_event_t::value: element_done(); break;
      case json::parse_event_t::key: {
        Frame& object = frames.back();
        object.key = parsed.get<std::string>();
        // Inserting into the set fails exactly when this object already had the key. Each frame
        // has its own set, so the same key in sibling or nested objects is fine.
        if (!object.keys.insert(object.key).second) {
          std::string where = "edits";
          // Leaves out the innermost frame, the object with the repeat, since the path to it is
          // what names it. For [{}, {"port": {"kind": 1, "kind": 2}}] the outer frames are an
          // array with 1 element done and an object at key "port", giving edits[1].port.
          for (size_t i = 0; i + 1 < frames.size(); ++i) {
            // Appended piece by piece: a concatenated temporary trips a false -Wrestrict in GCC 12.
            if (frames[i].array) {
              where += '[';
              where += std::to_string(frames[i].elements);
              where += ']';
            } else {
              where += '.';
              where += frames[i].key;
            }
          }
          // Thrown straight out of the running parse, so a repeated key is reported ahead of a
          // syntax error further on in the text.
          fail(where, "repeated key " + json_quoted(object.key));
        }
        break;
      }
    }
    // Returning false would make the parser drop the value from the DOM; this callback only
    // watches.
    return true;
  };
  return json::parse(text.begin(), text.end(), watch);
}

}  // namespace

sim_core::Expected<std::vector<BoardEdit>, std::string> parse_edit_objects(std::string_view text) {
  try {
    const json document = parse_without_repeated_keys(text);
    // An empty array passes and gives an empty batch.
    if (!document.is_array()) {
      fail("edits", "expected an array of edit objects, got " + describe(document));
    }
    std::vector<BoardEdit> batch;
    batch.reserve(document.size());
    for (size_t i = 0; i < document.size(); ++i) {
      batch.push_back(read_edit(document[i], "edits[" + std::to_string(i) + "]"));
    }
    return batch;
  } catch (const Malformed& malformed) {
    return sim_core::Unexpected{"invalid edit objects: " + malformed.message};
  } catch (const json::exception& error) {
    // Syntax errors from the parse arrive here. They have no path of their own, so the message
    // names just "edits" and leaves the position to the library's text.
    return sim_core::Unexpected{"invalid edit objects: edits: " + std::string(error.what())};
  }
}

}  // namespace sim_shell::cli
