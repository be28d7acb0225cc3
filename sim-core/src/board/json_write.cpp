#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "sim_core/board/json.h"
#include "sim_core/board/names.h"

namespace sim_core::board {

namespace {

// The board file is written by hand rather than through a JSON DOM: the text must match
// the fixed pretty-printed layout byte for byte, and autosave writes it after every edit.
//
// Layout: two spaces per level; a cell object sits at level 2, its members at level 3,
// the members of a layer or port at level 4 and connection strings at level 5. Every
// member after the first is introduced by ",\n" plus its indentation, so a record is
// written as "{" + members + "\n" + indent + "}".

constexpr std::string_view kCellMemberIndent = "      ";
constexpr std::string_view kLayerMemberIndent = "        ";
constexpr std::string_view kDirectionIndent = "          ";

void append_connections(std::string& out, Connections connections) {
  out += "\"connections\": [";
  bool first = true;
  for (const NamedValue<Direction>& direction : kDirectionNames) {
    if (!cell::contains(connections, direction.value)) continue;
    out += first ? "\n" : ",\n";
    out += kDirectionIndent;
    out += '"';
    out += direction.name;
    out += '"';
    first = false;
  }
  if (!first) {
    out += '\n';
    out += kLayerMemberIndent;
  }
  out += ']';
}

std::string trace_member(std::string_view key, Connections connections) {
  std::string out = ",\n";
  out += kCellMemberIndent;
  out += '"';
  out += key;
  out += "\": {\n";
  out += kLayerMemberIndent;
  append_connections(out, connections);
  out += '\n';
  out += kCellMemberIndent;
  out += '}';
  return out;
}

std::string silicon_member(std::string_view key, SiliconKind kind, Connections connections) {
  std::string out = ",\n";
  out += kCellMemberIndent;
  out += '"';
  out += key;
  out += "\": {\n";
  out += kLayerMemberIndent;
  out += "\"kind\": \"";
  out += silicon_kind_name(kind);
  out += "\",\n";
  out += kLayerMemberIndent;
  append_connections(out, connections);
  out += '\n';
  out += kCellMemberIndent;
  out += '}';
  return out;
}

// Layers take only 16 (metal) or 32 (silicon) shapes, so their full text, leading comma
// included, is built once and copied per cell.
struct LayerTexts {
  std::array<std::string, 16> metal;
  std::array<std::string, 16> metal_overlay;
  std::array<std::array<std::string, 16>, 2> silicon_primary;
  std::array<std::array<std::string, 16>, 2> silicon_overlay;

  LayerTexts() {
    for (Connections c = 0; c < 16; ++c) {
      metal[c] = trace_member("metal", c);
      metal_overlay[c] = trace_member("metal_overlay", c);
      for (SiliconKind kind : {SiliconKind::N, SiliconKind::P}) {
        const auto k = static_cast<size_t>(kind);
        silicon_primary[k][c] = silicon_member("silicon_primary", kind, c);
        silicon_overlay[k][c] = silicon_member("silicon_overlay", kind, c);
      }
    }
  }
};

// Never destroyed: a save still writing on its own thread while the process exits must
// not find the table gone.
const LayerTexts& layer_texts() {
  static const LayerTexts* const texts = new LayerTexts();
  return *texts;
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out.append(buffer, result.ptr);
}

// Standard JSON escaping; bytes from 0x20 up (DEL and non-ASCII included) are copied as
// they are, so labels keep their UTF-8 unchanged.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t run_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
        break;
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

void append_port(std::string& out, const Port& port) {
  out += ",\n";
  out += kCellMemberIndent;
  out += "\"port\": {\n";
  out += kLayerMemberIndent;
  out += "\"kind\": \"";
  out += port_kind_name(port.kind);
  out += "\",\n";
  out += kLayerMemberIndent;
  out += "\"label\": ";
  append_json_string(out, port.label);
  if (port.initial_state) {
    out += ",\n";
    out += kLayerMemberIndent;
    out += "\"initial_state\": true";
  }
  if (port.clock_period_ticks != kDefaultClockPeriodTicks) {
    out += ",\n";
    out += kLayerMemberIndent;
    out += "\"clock_period_ticks\": ";
    append_integer(out, port.clock_period_ticks);
  }
  out += '\n';
  out += kCellMemberIndent;
  out += '}';
}

// An upper bound on the text of one cell. Reserving the sum up front means the text is
// never copied while it grows; pages of the reserve that stay unused are never touched.
size_t cell_text_bound(const BoardCell& contents, const LayerTexts& texts) {
  constexpr size_t kCoordinatesAndBraces = 80;
  constexpr size_t kPortFields = 200;
  constexpr size_t kVia = 32;
  constexpr size_t kEscapedByteMax = 6;  // \u00xx
  size_t bound = kCoordinatesAndBraces;
  if (contents.metal) bound += texts.metal[15].size();
  if (contents.metal_overlay) bound += texts.metal_overlay[15].size();
  if (contents.silicon_primary) bound += texts.silicon_primary[0][15].size();
  if (contents.silicon_overlay) bound += texts.silicon_overlay[0][15].size();
  if (contents.via) bound += kVia;
  if (contents.port) bound += kPortFields + kEscapedByteMax * contents.port->label.size();
  return bound;
}

void append_cell(std::string& out, Cell c, const BoardCell& contents, const LayerTexts& texts) {
  out += "    {\n      \"x\": ";
  append_integer(out, c.x);
  out += ",\n      \"y\": ";
  append_integer(out, c.y);
  // Stored connections never use the upper bits; the mask only keeps a broken board
  // from indexing past the tables.
  if (contents.metal) out += texts.metal[contents.metal->connections & 15];
  if (contents.metal_overlay) out += texts.metal_overlay[contents.metal_overlay->connections & 15];
  if (contents.silicon_primary) {
    const SiliconTrace& s = *contents.silicon_primary;
    out += texts.silicon_primary[static_cast<size_t>(s.kind) & 1][s.connections & 15];
  }
  if (contents.silicon_overlay) {
    const SiliconTrace& s = *contents.silicon_overlay;
    out += texts.silicon_overlay[static_cast<size_t>(s.kind) & 1][s.connections & 15];
  }
  if (contents.via) out += ",\n      \"via\": true";
  if (contents.port) append_port(out, *contents.port);
  out += "\n    }";
}

// A large board's text is hundreds of megabytes of fresh memory, and faulting it in 4 KiB
// pages costs more than formatting it; transparent huge pages cut the faults 512-fold.
// Only a hint: the text is the same either way.
void prefer_huge_pages(std::string& out) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (out.capacity() < 8 * kHugePage) return;
  const auto start = reinterpret_cast<uintptr_t>(out.data());
  const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (start + out.capacity()) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)out;
#endif
}

// The document around the cells, with `flush` given the text after every cell so that a
// writer can hand it on in pieces.
template <typename Flush>
void write_document(std::string& out, const Board& board, const LayerTexts& texts, Flush&& flush) {
  out += "{\n  \"version\": 1,\n  \"cells\": [";
  bool first = true;
  board.cells().for_each_row_major([&](Cell c, const BoardCell& contents) {
    out += first ? "\n" : ",\n";
    first = false;
    append_cell(out, c, contents, texts);
    flush(out);
  });
  if (!first) out += "\n  ";
  out += "]\n}";
}

}  // namespace

std::string to_json(const Board& board) {
  const LayerTexts& texts = layer_texts();
  size_t bound = 64;
  for (const auto& entry : board.cells()) bound += cell_text_bound(entry.value, texts);

  std::string out;
  out.reserve(bound);
  prefer_huge_pages(out);
  write_document(out, board, texts, [](std::string&) {});
  return out;
}

void to_json_pieces(const Board& board, size_t piece_bytes, const std::function<bool(std::string_view)>& sink) {
  const LayerTexts& texts = layer_texts();
  std::string out;
  // One cell's text never exceeds a few kilobytes, so the buffer never grows past this.
  out.reserve(piece_bytes + 4096);
  bool stopped = false;
  write_document(out, board, texts, [&](std::string& text) {
    if (stopped || text.size() < piece_bytes) return;
    stopped = !sink(text);
    text.clear();
  });
  if (!stopped && !out.empty()) sink(out);
}

}  // namespace sim_core::board
