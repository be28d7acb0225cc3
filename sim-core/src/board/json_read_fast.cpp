/*
 * Parses a board document's JSON in a single forward pass, straight into a BoardDocument, with no
 * intermediate tree. A cursor made of two pointers moves through the text: small token readers
 * advance it, and generic object and array walkers call back for each key or element. The record
 * readers supply those callbacks, nesting from document to cell to layer or port. Any false result
 * travels straight up through the callers, and the partly filled document is dropped at the entry
 * point.
 */
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "board_document.h"
#include "sim_core/board/names.h"

namespace sim_core::board {

namespace {

// Which keys of a record were given: each may be given once.
class SeenKeys {
 public:
  // Marks the key's bit and returns true, or returns false if it was already marked. Callers test
  // the key's name first, so a bit is set only when its own key turns up.
  bool first_time(uint8_t bit) {
    if (seen_ & bit) return false;
    seen_ |= bit;
    return true;
  }
  bool all_of(uint8_t bits) const { return (seen_ & bits) == bits; }

 private:
  uint8_t seen_ = 0;
};

// A cursor over the text that gives up (returns false) at anything outside the form it
// reads, so that the general reader can judge it.
class FastDocumentReader {
 public:
  explicit FastDocumentReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  // Accepts the two members in either order, but needs both exactly once. The version number is
  // stored without being judged here: any value that fits 32 bits passes.
  bool read(BoardDocument& document) {
    // A NUL byte is either a syntax error or text after the document: both are the
    // general reader's to describe.
    if (std::memchr(at_, '\0', static_cast<size_t>(end_ - at_)) != nullptr) return false;
    skip_space();
    bool have_version = false;
    bool have_cells = false;
    const bool read = object([&](std::string_view key) {
      if (key == "version" && !have_version) {
        have_version = true;
        return unsigned_32(document.version);
      }
      if (key == "cells" && !have_cells) {
        have_cells = true;
        return cells(document.records);
      }
      return false;
    });
    if (!read || !have_version || !have_cells) return false;
    skip_space();
    // Only whitespace may follow the closing brace; anything else fails the read.
    return at_ == end_;
  }

 private:
  void skip_space() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  // On a mismatch only whitespace has been consumed, so the caller can go on to try another token
  // at the same place.
  bool take(char c) {
    skip_space();
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  bool peek(char c) {
    skip_space();
    return at_ < end_ && *at_ == c;
  }

  // What follows the word is not checked here. In "nullx" the null is consumed, and the x then
  // fails the caller's next search for a comma or closing brace.
  bool literal(std::string_view word) {
    skip_space();
    if (static_cast<size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) return false;
    at_ += word.size();
    return true;
  }

  // A string of printable ASCII without escapes; its text points into the input.
  bool plain_string(std::string_view& out) {
    if (!take('"')) return false;
    const char* begin = at_;
    while (at_ < end_) {
      const auto byte = static_cast<unsigned char>(*at_);
      if (byte == '"') {
        out = std::string_view(begin, static_cast<size_t>(at_ - begin));
        ++at_;
        return true;
      }
      // A label with an escape or a UTF-8 letter is valid JSON but ends the fast read here.
      if (byte == '\\' || byte < 0x20 || byte >= 0x7f) return false;
      ++at_;
    }
    return false;
  }

  // A non-negative JSON integer below 2^63, as written (no fraction or exponent).
  bool natural(uint64_t& value) {
    skip_space();
    if (at_ == end_ || *at_ < '0' || *at_ > '9') return false;
    // A zero must stand alone: for "01" the cursor stops after the 0, and the final check rejects
    // the digit that follows.
    if (*at_ == '0') {
      ++at_;
      value = 0;
    } else {
      value = 0;
      int digits = 0;
      while (at_ < end_ && *at_ >= '0' && *at_ <= '9') {
        // Eighteen digits reach at most 10^18 - 1, below 2^63, so the multiplication cannot
        // overflow. Longer numbers are refused without looking at their value.
        if (++digits > 18) return false;
        value = value * 10 + static_cast<uint64_t>(*at_ - '0');
        ++at_;
      }
    }
    return at_ == end_ || (*at_ != '.' && *at_ != 'e' && *at_ != 'E' && (*at_ < '0' || *at_ > '9'));
  }

  bool unsigned_32(uint32_t& out) {
    uint64_t value = 0;
    if (!natural(value) || value > std::numeric_limits<uint32_t>::max()) return false;
    out = static_cast<uint32_t>(value);
    return true;
  }

  bool signed_32(int32_t& out) {
    const bool negative = peek('-');
    // The peek has already skipped whitespace, so the cursor is exactly on the sign. Requiring 1
    // to 9 after it also turns away "-0".
    if (negative) ++at_;
    // "- 1" is no number; the digits must follow the sign.
    if (negative && (at_ == end_ || *at_ < '1' || *at_ > '9')) return false;
    uint64_t value = 0;
    if (!natural(value)) return false;
    // The magnitude may reach 2147483648 after a minus sign, but only 2147483647 without one.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (value > limit) return false;
    // Negation happens in 64 bits because 2147483648, the magnitude of the lowest value, does not
    // fit an int32_t.
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
    return true;
  }

  bool boolean(bool& out) {
    if (literal("true")) {
      out = true;
      return true;
    }
    if (literal("false")) {
      out = false;
      return true;
    }
    return false;
  }

  // An object whose every key the callback reads the value of (false: give up).
  template <typename OnKey>
  bool object(OnKey&& on_key) {
    if (!take('{')) return false;
    if (take('}')) return true;
    do {
      std::string_view key;
      // The callback must consume the whole value, leaving the cursor before the comma or brace.
      // After a trailing comma, the closing brace is not a string, so the read fails here.
      if (!plain_string(key) || !take(':') || !on_key(key)) return false;
    } while (take(','));
    return take('}');
  }

  template <typename OnElement>
  bool array(OnElement&& on_element) {
    if (!take('[')) return false;
    if (take(']')) return true;
    do {
      if (!on_element()) return false;
    } while (take(','));
    return take(']');
  }

  bool connections(Connections& out) {
    return array([&] {
      std::string_view name;
      if (!plain_string(name)) return false;
      const std::optional<Direction> direction = direction_named(name);
      if (!direction) return false;
      // Names may come in any order, and a repeated one changes nothing because its bit is already
      // set.
      out |= cell::bit_of(*direction);
      return true;
    });
  }

  // A trace record, or null for none.
  bool trace(LayerSlot<Trace>& slot) {
    if (literal("null")) {
      slot.reset();
      return true;
    }
    Trace trace{0};
    bool have_connections = false;
    const bool read = object([&](std::string_view key) {
      if (key != "connections" || have_connections) return false;
      have_connections = true;
      return connections(trace.connections);
    });
    if (!read || !have_connections) return false;
    // The slot is assigned only after the whole object has been read and its connections were
    // present, so "{}" is refused.
    slot = trace;
    return true;
  }

  bool silicon(LayerSlot<SiliconTrace>& slot) {
    if (literal("null")) {
      slot.reset();
      return true;
    }
    // N is just a starting value: the read fails unless a kind was given.
    SiliconTrace trace{SiliconKind::N, 0};
    bool have_kind = false;
    bool have_connections = false;
    const bool read = object([&](std::string_view key) {
      if (key == "kind" && !have_kind) {
        have_kind = true;
        std::string_view name;
        if (!plain_string(name)) return false;
        const std::optional<SiliconKind> kind = silicon_kind_named(name);
        if (!kind) return false;
        trace.kind = *kind;
        return true;
      }
      if (key == "connections" && !have_connections) {
        have_connections = true;
        return connections(trace.connections);
      }
      return false;
    });
    if (!read || !have_kind || !have_connections) return false;
    slot = trace;
    return true;
  }

  bool port(PortSlot& slot) {
    if (literal("null")) {
      slot.reset();
      return true;
    }
    Port port;
    SeenKeys keys;
    const bool read = object([&](std::string_view key) {
      if (key == "kind" && keys.first_time(1)) {
        std::string_view name;
        if (!plain_string(name)) return false;
        const std::optional<PortKind> kind = port_kind_named(name);
        if (!kind) return false;
        port.kind = *kind;
        return true;
      }
      if (key == "label" && keys.first_time(2)) {
        std::string_view label;
        if (!plain_string(label)) return false;
        port.label.assign(label);
        return true;
      }
      if (key == "initial_state" && keys.first_time(4)) return boolean(port.initial_state);
      if (key == "clock_period_ticks" && keys.first_time(8)) return unsigned_32(port.clock_period_ticks);
      return false;
    });
    // 3 is 1 | 2, so kind and label are required. The other two may be absent, and then keep the
    // values a new Port starts with.
    if (!read || !keys.all_of(3)) return false;
    slot = PortSlot(std::move(port));
    return true;
  }

  bool cell_record(CellRecord& record) {
    // The eight keys use up all bits of the uint8_t mask, 1 to 128; a ninth would need a wider
    // type in SeenKeys.
    SeenKeys keys;
    BoardCell& contents = record.contents;
    const bool read = object([&](std::string_view key) {
      if (key == "x" && keys.first_time(1)) return signed_32(record.cell.x);
      if (key == "y" && keys.first_time(2)) return signed_32(record.cell.y);
      if (key == "metal" && keys.first_time(4)) return trace(contents.metal);
      if (key == "metal_overlay" && keys.first_time(8)) return trace(contents.metal_overlay);
      if (key == "silicon_primary" && keys.first_time(16)) return silicon(contents.silicon_primary);
      if (key == "silicon_overlay" && keys.first_time(32)) return silicon(contents.silicon_overlay);
      if (key == "via" && keys.first_time(64)) return boolean(contents.via);
      if (key == "port" && keys.first_time(128)) return port(contents.port);
      return false;
    });
    // Only x and y are required, so a cell with no contents passes. Nothing here compares records,
    // so two with the same coordinates are both kept.
    return read && keys.all_of(3);
  }

  bool cells(std::vector<CellRecord>& records) {
    return array([&] {
      // The record is filled in place. Its reference is used only until this element ends, so a
      // later reallocation of the vector cannot leave it dangling.
      records.emplace_back();
      return cell_record(records.back());
    });
  }

  // The cursor never passes end_, and both point into the caller's text, which must outlive the
  // reader.
  const char* at_;
  const char* end_;
};

}  // namespace

// An empty result does not mean the text is invalid, only that it strays from the narrow form read
// here.
std::optional<BoardDocument> read_board_document_fast(std::string_view text) {
  BoardDocument document;
  // The writer spends about 60 bytes on a plain cell: enough room for most files at once.
  document.records.reserve(text.size() / 64);
  if (!FastDocumentReader(text).read(document)) return std::nullopt;
  return document;
}

}  // namespace sim_core::board
