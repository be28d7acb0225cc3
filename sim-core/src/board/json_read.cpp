/*
 * Turns board JSON into a Board in two stages: the text becomes a list of cell records, and the
 * records are then replayed as edits on an empty board. The general reader is driven by parser
 * events; each value first asks take_slot() where it belongs, objects and arrays push a frame, and
 * closing a frame checks its mandatory fields and files a finished cell. The first error is kept
 * and stops the parse. Version, duplicates and editing rules are judged only after the whole text
 * has been read.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "board_document.h"
#include "sim_core/board/json.h"
#include "sim_core/board/names.h"

namespace sim_core::board {

std::string BoardJsonError::message() const {
  // Coordinates appear as "(3, -2)", x first.
  auto at = [](Cell c) {
    std::string text = "(";
    text += std::to_string(c.x);
    text += ", ";
    text += std::to_string(c.y);
    text += ')';
    return text;
  };
  switch (kind) {
    case Kind::Parse: return "failed to parse board json: " + parse_description;
    case Kind::UnsupportedVersion: return "unsupported board json version: " + std::to_string(version);
    case Kind::DuplicateCell: return "duplicate board cell at " + at(cell);
    case Kind::InvalidCell: return "invalid board cell at " + at(cell) + ": " + reason.debug_string();
  }
  return "board json error";
}

namespace {

using Json = nlohmann::json;

// Where the next JSON value goes.
enum class Slot : uint8_t {
  Root,
  Version,
  Cells,
  Cell,
  X,
  Y,
  Metal,
  MetalOverlay,
  SiliconPrimary,
  SiliconOverlay,
  Via,
  Port,
  // Traces and silicon have separate slots for the same key name, because each record type has its
  // own field table.
  TraceConnections,
  SiliconKind,
  SiliconConnections,
  PortKind,
  PortLabel,
  PortInitialState,
  PortClockPeriod,
  // One string inside a connections array.
  Direction,
  // A value that is read past, such as that of an unknown key.
  Skip,
};

// The structures the reader interprets; everything else is skipped.
enum class Record : uint8_t { Root, CellList, Cell, Trace, Silicon, Port, Connections };

struct Field {
  std::string_view name;
  Slot slot;
};

// Fields in the order an array-form record lists them; the first `required` are mandatory.
struct RecordFields {
  const Field* fields;
  // At most 8, because Frame::seen holds one bit per field in a single byte.
  uint8_t count;
  uint8_t required;
};

// The order of these tables is part of the file format, since array-form records are matched by
// position; new fields can only go at the end.
constexpr Field kRootFields[] = {{"version", Slot::Version}, {"cells", Slot::Cells}};
// In array form [3, 4, null, null, null, null, true] gives x 3, y 4, four absent layers and a via.
constexpr Field kCellFields[] = {
    {"x", Slot::X},
    {"y", Slot::Y},
    {"metal", Slot::Metal},
    {"metal_overlay", Slot::MetalOverlay},
    {"silicon_primary", Slot::SiliconPrimary},
    {"silicon_overlay", Slot::SiliconOverlay},
    {"via", Slot::Via},
    {"port", Slot::Port},
};
constexpr Field kTraceFields[] = {{"connections", Slot::TraceConnections}};
constexpr Field kSiliconFields[] = {{"kind", Slot::SiliconKind}, {"connections", Slot::SiliconConnections}};
constexpr Field kPortFields[] = {
    {"kind", Slot::PortKind},
    {"label", Slot::PortLabel},
    {"initial_state", Slot::PortInitialState},
    {"clock_period_ticks", Slot::PortClockPeriod},
};

// The first number must equal the table's length and the second counts its leading mandatory
// fields: x and y for a cell, kind and label for a port.
RecordFields fields_of(Record record) {
  switch (record) {
    case Record::Root: return {kRootFields, 2, 2};
    case Record::Cell: return {kCellFields, 8, 2};
    case Record::Trace: return {kTraceFields, 1, 1};
    case Record::Silicon: return {kSiliconFields, 2, 2};
    case Record::Port: return {kPortFields, 4, 2};
    // Lists have elements instead of named fields, so close() demands nothing of them.
    case Record::CellList:
    case Record::Connections: break;
  }
  return {nullptr, 0, 0};
}

// The JSON key for a slot, used in error paths. Slots without a key give an empty name;
// value_path() writes cells and directions as an index instead.
std::string_view slot_name(Slot slot) {
  switch (slot) {
    case Slot::Version: return "version";
    case Slot::Cells: return "cells";
    case Slot::X: return "x";
    case Slot::Y: return "y";
    case Slot::Metal: return "metal";
    case Slot::MetalOverlay: return "metal_overlay";
    case Slot::SiliconPrimary: return "silicon_primary";
    case Slot::SiliconOverlay: return "silicon_overlay";
    case Slot::Via: return "via";
    case Slot::Port: return "port";
    case Slot::TraceConnections:
    case Slot::SiliconConnections: return "connections";
    case Slot::SiliconKind:
    case Slot::PortKind: return "kind";
    case Slot::PortLabel: return "label";
    case Slot::PortInitialState: return "initial_state";
    case Slot::PortClockPeriod: return "clock_period_ticks";
    case Slot::Root:
    case Slot::Cell:
    case Slot::Direction:
    case Slot::Skip: break;
  }
  return "";
}

// Completes "expected ..." in an error. The wording covers range as well as type, because an
// out-of-range number is reported the same way: a version of 4294967296 gives "version: expected
// an unsigned 32-bit integer, found 4294967296".
std::string expected_text(Slot slot) {
  switch (slot) {
    case Slot::Root:
    case Slot::Cell: return "an object or an array";
    case Slot::Version:
    case Slot::PortClockPeriod: return "an unsigned 32-bit integer";
    case Slot::Cells: return "an array of cells";
    case Slot::X:
    case Slot::Y: return "a signed 32-bit integer";
    case Slot::Metal:
    case Slot::MetalOverlay:
    case Slot::SiliconPrimary:
    case Slot::SiliconOverlay:
    case Slot::Port: return "an object, an array or null";
    case Slot::Via:
    case Slot::PortInitialState: return "a boolean";
    case Slot::TraceConnections:
    case Slot::SiliconConnections: return "an array of direction strings";
    case Slot::SiliconKind: return quoted_name_list(kSiliconKindNames);
    case Slot::PortKind: return quoted_name_list(kPortKindNames);
    case Slot::PortLabel: return "a string";
    case Slot::Direction: return quoted_name_list(kDirectionNames);
    case Slot::Skip: break;
  }
  return "a value";
}

// Input text quoted in an error description: bounded in length and kept printable.
std::string quoted_excerpt(std::string_view text, bool quote) {
  // Counts input bytes, not output: an escaped byte takes four characters, so 40 of them give 160
  // before quotes and dots.
  constexpr size_t kMaxBytes = 40;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = quote ? "\"" : "";
  for (size_t i = 0; i < text.size() && i < kMaxBytes; ++i) {
    // Made unsigned so that bytes from 0x80 up do not turn negative and spoil the comparisons and
    // the shift below.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += static_cast<char>(byte);
    } else {
      // A newline, 0x0A, comes out as \x0a.
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  if (text.size() > kMaxBytes) out += "...";
  if (quote) out += '"';
  return out;
}

// One open object or array that the reader interprets.
struct Frame {
  Record record;
  Slot slot;              // the slot this structure fills, for error paths
  bool array_form;        // a record written as an array of its values
  // Bit i stands for entry i of the record's field table: a cell with x and y given holds 1 + 2 =
  // 3.
  uint8_t seen = 0;       // one bit per field already given
  // In an array-form record this is also the table index of the next value.
  size_t count = 0;       // elements so far (arrays)
  size_t cell_index = 0;  // Cell frames: position in the cell list
};

// SAX handler that reads the document straight into cell records. It keeps an explicit
// stack of the (at most five) structures it interprets and only a depth counter for
// skipped values, so hostile nesting costs neither recursion nor memory.
class BoardDocumentReader {
 public:
  // The deepest nesting is root, cell list, cell, layer and connections, so eight frames never
  // need to grow.
  BoardDocumentReader() { stack_.reserve(8); }

  std::optional<std::string>& error() { return error_; }
  uint32_t version() const { return version_; }
  std::vector<CellRecord>& records() { return records_; }

  // Value events share one opening. Inside a skipped value they do nothing; otherwise take_slot()
  // runs exactly once, because it moves an enclosing array on by one, and an error it records ends
  // the parse. Here null means an absent layer or port, and is refused for any other known field.
  bool null() {
    if (skip_depth_ > 0) return true;
    const Slot slot = take_slot();
    if (error_) return false;
    switch (slot) {
      case Slot::Skip: return true;
      case Slot::Metal: current_.contents.metal.reset(); return true;
      case Slot::MetalOverlay: current_.contents.metal_overlay.reset(); return true;
      case Slot::SiliconPrimary: current_.contents.silicon_primary.reset(); return true;
      case Slot::SiliconOverlay: current_.contents.silicon_overlay.reset(); return true;
      case Slot::Port: current_.contents.port.reset(); return true;
      default: return wrong_type(slot, "null");
    }
  }

  bool boolean(bool value) {
    if (skip_depth_ > 0) return true;
    const Slot slot = take_slot();
    if (error_) return false;
    switch (slot) {
      case Slot::Skip: return true;
      case Slot::Via: current_.contents.via = value; return true;
      // The port exists: this slot comes up only inside a port record, and open() creates the port
      // before pushing that record.
      case Slot::PortInitialState: current_.contents.port->initial_state = value; return true;
      default: return wrong_type(slot, value ? "true" : "false");
    }
  }

  bool number_integer(Json::number_integer_t value) {
    if (skip_depth_ > 0) return true;
    const Slot slot = take_slot();
    if (error_) return false;
    if (slot == Slot::Skip) return true;
    // Non-negative numbers arrive through number_unsigned, so this one is negative.
    if ((slot == Slot::X || slot == Slot::Y) && value >= std::numeric_limits<int32_t>::min()) {
      set_coordinate(slot, static_cast<int32_t>(value));
      return true;
    }
    return wrong_type(slot, std::to_string(value));
  }

  bool number_unsigned(Json::number_unsigned_t value) {
    if (skip_depth_ > 0) return true;
    const Slot slot = take_slot();
    if (error_) return false;
    switch (slot) {
      case Slot::Skip: return true;
      case Slot::X:
      case Slot::Y:
        // Compared before narrowing, so 2147483647 is accepted and 2147483648 is reported instead
        // of wrapping to a negative coordinate.
        if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) break;
        set_coordinate(slot, static_cast<int32_t>(value));
        return true;
      case Slot::Version:
        if (value > std::numeric_limits<uint32_t>::max()) break;
        version_ = static_cast<uint32_t>(value);
        return true;
      case Slot::PortClockPeriod:
        if (value > std::numeric_limits<uint32_t>::max()) break;
        current_.contents.port->clock_period_ticks = static_cast<uint32_t>(value);
        return true;
      default: break;
    }
    return wrong_type(slot, std::to_string(value));
  }

  // Fractions, exponents and integers too large for 64 bits all come here; none is a
  // valid value anywhere in a board file.
  bool number_float(Json::number_float_t, const Json::string_t& text) {
    if (skip_depth_ > 0) return true;
    const Slot slot = take_slot();
    if (error_) return false;
    if (slot == Slot::Skip) return true;
    return wrong_type(slot, quoted_excerpt(text, false));
  }

  bool string(Json::string_t& value) {
    if (skip_depth_ > 0) return true;
    const Slot slot = take_slot();
    if (error_) return false;
    switch (slot) {
      case Slot::Skip: return true;
      case Slot::Direction: {
        const std::optional<Direction> direction = direction_named(value);
        // An unknown name falls through to wrong_type(), whose message lists the accepted names.
        if (!direction) break;
        fold_direction(cell::bit_of(*direction));
        return true;
      }
      case Slot::SiliconKind: {
        const std::optional<board::SiliconKind> kind = silicon_kind_named(value);
        if (!kind) break;
        target_silicon().kind = *kind;
        return true;
      }
      case Slot::PortKind: {
        const std::optional<board::PortKind> kind = port_kind_named(value);
        if (!kind) break;
        current_.contents.port->kind = *kind;
        return true;
      }
      case Slot::PortLabel: current_.contents.port->label.assign(value); return true;
      default: break;
    }
    return wrong_type(slot, quoted_excerpt(value, true));
  }

  // JSON text does not produce this event, but the parser's handler interface requires the member.
  bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) {
    // Already inside a skipped value: only the depth is counted, so that the matching end event
    // can be told from the end of the whole value.
    if (skip_depth_ > 0) return ++skip_depth_, true;
    const Slot slot = take_slot();
    // open() checks for an error from take_slot() itself, so none is checked here.
    return open(slot, false, "an object");
  }

  bool start_array(std::size_t) {
    if (skip_depth_ > 0) return ++skip_depth_, true;
    const Slot slot = take_slot();
    return open(slot, true, "an array");
  }

  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Decides where the next value goes. An unknown key leaves the slot at Skip, which passes over
  // its whole value, however deep.
  bool key(Json::string_t& name) {
    if (skip_depth_ > 0) return true;
    Frame& frame = stack_.back();
    const RecordFields fields = fields_of(frame.record);
    pending_ = Slot::Skip;
    for (uint8_t i = 0; i < fields.count; ++i) {
      if (fields.fields[i].name != name) continue;
      // Only known keys are checked for repetition. A second "x" in the first cell finds bit 0 set
      // and gives: cells[0]: duplicate key "x".
      if (frame.seen & (1u << i)) {
        return fail(frame_path(stack_.size()) + ": duplicate key \"" + std::string(name) + "\"");
      }
      frame.seen |= static_cast<uint8_t>(1u << i);
      pending_ = fields.fields[i].slot;
      break;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) { return fail(ex.what()); }

 private:
  // The slot of the value that is starting, advancing the enclosing array if any.
  Slot take_slot() {
    // Nothing is open yet, so this is the document's outermost value.
    if (stack_.empty()) return Slot::Root;
    Frame& frame = stack_.back();
    switch (frame.record) {
      case Record::CellList: ++frame.count; return Slot::Cell;
      case Record::Connections: ++frame.count; return Slot::Direction;
      default: break;
    }
    // In object form the preceding key() has already chosen the slot.
    if (!frame.array_form) return pending_;
    const RecordFields fields = fields_of(frame.record);
    const size_t index = frame.count++;
    // A third value in an array-form root has index 2 of 2 fields and gives "root: too many
    // values, expected at most 2". The Skip returned is not acted on, since callers see the error
    // first.
    if (index >= fields.count) {
      fail(frame_path(stack_.size()) + ": too many values, expected at most " + std::to_string(fields.count));
      return Slot::Skip;
    }
    // Marked as key() does, so close() can check both forms alike.
    frame.seen |= static_cast<uint8_t>(1u << index);
    return fields.fields[index].slot;
  }

  // Prepares the place an object or array will fill and pushes its frame. Slots that take plain
  // values, and lists written as objects, end in wrong_type().
  bool open(Slot slot, bool array, const char* found) {
    if (error_) return false;
    switch (slot) {
      // Counts this container itself; the close() that brings the depth back to 0 ends the
      // skipping.
      case Slot::Skip: skip_depth_ = 1; return true;
      case Slot::Root: push(Record::Root, slot, array); return true;
      case Slot::Cells:
        if (!array) break;
        push(Record::CellList, slot, true);
        return true;
      case Slot::Cell: {
        // take_slot() has already counted this cell, hence the minus one. It must be read before
        // push(), which puts the cell's own frame on top.
        const size_t index = stack_.back().count - 1;
        // The previous cell was moved out of current_, so both parts start afresh and nothing
        // carries over.
        current_.cell = Cell{};
        current_.contents = BoardCell{};
        push(Record::Cell, slot, array);
        stack_.back().cell_index = index;
        return true;
      }
      case Slot::Metal:
      case Slot::MetalOverlay:
        // The layer exists with no connections before its fields arrive, so fold_direction() can
        // add bits to it.
        trace_slot(slot) = Trace{0};
        push(Record::Trace, slot, array);
        return true;
      case Slot::SiliconPrimary:
      case Slot::SiliconOverlay:
        // N only holds the place until the kind is read; kind is mandatory, so a record without it
        // fails in close().
        silicon_slot(slot) = SiliconTrace{board::SiliconKind::N, 0};
        push(Record::Silicon, slot, array);
        return true;
      case Slot::Port:
        // Optional fields the file leaves out keep the defaults of Port.
        current_.contents.port = PortSlot(Port{});
        push(Record::Port, slot, array);
        return true;
      case Slot::TraceConnections:
      case Slot::SiliconConnections:
        if (!array) break;
        push(Record::Connections, slot, true);
        return true;
      default: break;
    }
    return wrong_type(slot, found);
  }

  // Ends a skipped container or the top frame. A cell with only x has seen == 1, so the check
  // stops at bit 1 with: cells[0]: missing key "y".
  bool close() {
    if (skip_depth_ > 0) return --skip_depth_, true;
    const Frame& frame = stack_.back();
    const RecordFields fields = fields_of(frame.record);
    for (uint8_t i = 0; i < fields.required; ++i) {
      if (frame.seen & (1u << i)) continue;
      return fail(frame_path(stack_.size()) + (frame.array_form ? ": missing value for \"" : ": missing key \"") +
                  std::string(fields.fields[i].name) + "\"");
    }
    // Cells are filed as they close, which keeps the records in file order.
    if (frame.record == Record::Cell) records_.push_back(std::move(current_));
    stack_.pop_back();
    return true;
  }

  void push(Record record, Slot slot, bool array) {
    stack_.push_back(Frame{record, slot, array});
    // No slot is chosen in the new structure until key() names one.
    pending_ = Slot::Skip;
  }

  void set_coordinate(Slot slot, int32_t value) {
    if (slot == Slot::X) {
      current_.cell.x = value;
    } else {
      current_.cell.y = value;
    }
  }

  LayerSlot<Trace>& trace_slot(Slot slot) {
    return slot == Slot::Metal ? current_.contents.metal : current_.contents.metal_overlay;
  }
  LayerSlot<SiliconTrace>& silicon_slot(Slot slot) {
    return slot == Slot::SiliconPrimary ? current_.contents.silicon_primary : current_.contents.silicon_overlay;
  }
  // The silicon layer whose record is open (top of the stack).
  SiliconTrace& target_silicon() { return *silicon_slot(stack_.back().slot); }

  // Adds a direction to the layer whose connections array is open.
  void fold_direction(Connections bit) {
    // The top frame is the connections list itself; the layer is the one beneath it. A direction
    // listed twice just sets the same bit again.
    const Slot layer = stack_[stack_.size() - 2].slot;
    if (layer == Slot::Metal || layer == Slot::MetalOverlay) {
      trace_slot(layer)->connections |= bit;
    } else {
      silicon_slot(layer)->connections |= bit;
    }
  }

  // "cells[3].metal.connections" for the structure at stack depth `depth`.
  std::string frame_path(size_t depth) const {
    std::string path;
    for (size_t i = 0; i < depth; ++i) {
      const Frame& frame = stack_[i];
      // The root adds nothing to a path, so an empty result can only mean the root itself.
      if (frame.record == Record::Root) continue;
      // A cell's index attaches straight to the list's name, without a dot.
      if (frame.record == Record::Cell) {
        path += '[';
        path += std::to_string(frame.cell_index);
        path += ']';
      } else {
        if (!path.empty()) path += '.';
        path += slot_name(frame.slot);
      }
    }
    return path.empty() ? "root" : path;
  }

  // Path of the value being read in `slot` inside the top structure.
  std::string value_path(Slot slot) const {
    if (stack_.empty()) return "root";
    const Frame& top = stack_.back();
    std::string path = frame_path(stack_.size());
    // The element has been counted already, so its index is count - 1: the first direction of a
    // cell's metal reads "cells[2].metal.connections[0]".
    if (slot == Slot::Cell || slot == Slot::Direction) return path + "[" + std::to_string(top.count - 1) + "]";
    // Fields of the root go without a prefix: "version", not "root.version".
    if (path == "root") return std::string(slot_name(slot));
    return path + "." + std::string(slot_name(slot));
  }

  bool wrong_type(Slot slot, std::string_view found) {
    if (error_) return false;  // a too-long array already reported itself
    return fail(value_path(slot) + ": expected " + expected_text(slot) + ", found " + std::string(found));
  }

  // Keeps the first description only. The false it returns is what makes the parser stop, so
  // handlers return it directly.
  bool fail(std::string description) {
    if (!error_) error_ = std::move(description);
    return false;
  }

  std::vector<Frame> stack_;
  // Set by key() and used by take_slot() for records in object form.
  Slot pending_ = Slot::Skip;
  // Open containers within the value being skipped; 0 while values are interpreted.
  size_t skip_depth_ = 0;
  // The cell being read; close() moves it into records_.
  CellRecord current_;
  std::vector<CellRecord> records_;
  uint32_t version_ = 0;
  std::optional<std::string> error_;
};

Unexpected<BoardJsonError> parse_failure(std::string description) {
  BoardJsonError error;
  error.kind = BoardJsonError::Kind::Parse;
  error.parse_description = std::move(description);
  return Unexpected<BoardJsonError>{std::move(error)};
}

Unexpected<BoardJsonError> cell_failure(BoardJsonError::Kind kind, Cell c, BoardEditError reason = {}) {
  BoardJsonError error;
  error.kind = kind;
  error.cell = c;
  error.reason = reason;
  return Unexpected<BoardJsonError>{std::move(error)};
}

// Rebuilds one cell through the editing operations, so a file can only hold what the
// editor could have drawn.
std::optional<BoardEditError> replay_cell(Board& board, const CellRecord& record) {
  const Cell c = record.cell;
  const BoardCell& contents = record.contents;
  using Kind = BoardEditError::Kind;
  // An overlay without its base layer is refused before any painting, so the board is not touched
  // for such a record.
  if (contents.metal_overlay && !contents.metal) return BoardEditError{Kind::InvalidMetalOverlay, c};
  if (contents.silicon_overlay && !contents.silicon_primary) return BoardEditError{Kind::InvalidSiliconOverlay, c};
  // Two traces of one kind would merge into a single trace instead of crossing.
  if (contents.silicon_overlay && contents.silicon_overlay->kind == contents.silicon_primary->kind) {
    return BoardEditError{Kind::InvalidSiliconOverlay, c};
  }
  // A step tests as accepted or refused, not as changed, so one that changes nothing lets the
  // chain go on, while the first refusal skips all later steps. Starting from true lets a cell
  // without metal reach its silicon.
  EditResult step = true;
  if (contents.metal) step = board.paint_metal_trace({c, contents.metal->connections});
  // Order matters: each overlay follows its base layer, and the via follows both materials, since
  // a cell lacking either cannot hold one.
  if (step && contents.metal_overlay) step = board.paint_metal_bridge_trace({c, contents.metal_overlay->connections});
  if (step && contents.silicon_primary) {
    step = board.paint_silicon_trace(contents.silicon_primary->kind, {c, contents.silicon_primary->connections});
  }
  if (step && contents.silicon_overlay) {
    step = board.paint_silicon_trace(contents.silicon_overlay->kind, {c, contents.silicon_overlay->connections});
  }
  if (step && contents.via) step = board.place_via(c);
  if (step && contents.port) step = board.set_port(c, *contents.port);
  if (!step) return step.error();
  return std::nullopt;
}

}  // namespace

Expected<BoardDocument, BoardJsonError> read_board_document(std::string_view text) {
  BoardDocumentReader reader;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // The final true asks for strict parsing: text left after the root value is an error.
  const bool parsed = Json::sax_parse(begin, end, &reader, nlohmann::json::input_format_t::json, true);
  if (!parsed || reader.error()) {
    return parse_failure(reader.error() ? std::move(*reader.error()) : "unknown JSON error");
  }
  // The JSON lexer takes a NUL byte for the end of the input; anywhere but after the root
  // value it already failed, so one here means text followed the document.
  if (const void* nul = std::memchr(begin, '\0', text.size())) {
    return parse_failure("unexpected NUL byte after the root value at byte " +
                         std::to_string(static_cast<const char*>(nul) - begin));
  }
  return BoardDocument{reader.version(), std::move(reader.records())};
}

Expected<Board, BoardJsonError> from_json(std::string_view text) {
  std::optional<BoardDocument> fast = read_board_document_fast(text);
  // The slower reader runs only when the fast one gives nothing, and error descriptions come from
  // it alone.
  Expected<BoardDocument, BoardJsonError> document =
      fast ? Expected<BoardDocument, BoardJsonError>(std::move(*fast)) : read_board_document(text);
  if (!document) return Unexpected<BoardJsonError>{std::move(document).error()};
  // Checked before any cell is replayed, so another version is reported as such and not as an
  // invalid cell.
  if (document->version != 1) {
    BoardJsonError error;
    error.kind = BoardJsonError::Kind::UnsupportedVersion;
    error.version = document->version;
    return Unexpected<BoardJsonError>{std::move(error)};
  }

  const std::vector<CellRecord>& records = document->records;
  Board board;
  board.reserve(records.size());
  // Records in strictly increasing (y, x) order, as the writer puts them, cannot repeat a
  // cell; only other files need the set of cells seen.
  const bool ordered = std::adjacent_find(records.begin(), records.end(), [](const CellRecord& a, const CellRecord& b) {
                         return !cell::row_major_less(a.cell, b.cell);
                       }) == records.end();
  CellMap<uint8_t> seen;
  if (!ordered) seen.reserve(records.size());
  for (const CellRecord& record : records) {
    // For ordered records the set is never consulted or filled.
    if (!ordered && !seen.find_or_insert(record.cell).second) {
      return cell_failure(BoardJsonError::Kind::DuplicateCell, record.cell);
    }
    // The first refused record in file order ends the load, and the partly built board is dropped.
    if (std::optional<BoardEditError> refusal = replay_cell(board, record)) {
      return cell_failure(BoardJsonError::Kind::InvalidCell, record.cell, *refusal);
    }
  }
  // Replaying the cells counts as editing; a loaded board starts again at revision 0.
  board.set_revision(0);
  return board;
}

}  // namespace sim_core::board
