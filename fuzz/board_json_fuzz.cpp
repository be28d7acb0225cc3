// Any text either fails to read with an error that has a message, or reads into a board
// that obeys the cell rules and whose written form reads back to a board that writes the
// same text. The fast reader of the common form either leaves a text to the general
// reader or reads the very document the general reader reads.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "board/board_document.h"
#include "sim_core/board/json.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "board_json_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

using namespace sim_core::board;
using sim_core::cell::axis_of;
using sim_core::cell::is_straight;

bool crossing_is_sound(sim_core::cell::Connections under, sim_core::cell::Connections over) {
  return is_straight(under) && is_straight(over) && axis_of(under) != axis_of(over);
}

// The structural rules every stored cell obeys; a file must not be able to break them.
const char* broken_rule(const BoardCell& c) {
  if (c.empty()) return "empty cell stored";
  for (const auto* layer : {&c.metal, &c.metal_overlay}) {
    if (*layer && ((*layer)->connections & ~15) != 0) return "metal connections out of range";
  }
  for (const auto* layer : {&c.silicon_primary, &c.silicon_overlay}) {
    if (*layer && ((*layer)->connections & ~15) != 0) return "silicon connections out of range";
  }
  if (c.metal_overlay && (!c.metal || !crossing_is_sound(c.metal->connections, c.metal_overlay->connections))) {
    return "unsound metal crossing";
  }
  if (c.silicon_overlay && (!c.silicon_primary || c.silicon_primary->kind == c.silicon_overlay->kind ||
                            !crossing_is_sound(c.silicon_primary->connections, c.silicon_overlay->connections))) {
    return "unsound transistor";
  }
  if (c.via && (!c.metal || !c.silicon_primary || c.metal_overlay || c.silicon_overlay)) return "unsound via";
  if (c.port && (c.silicon_primary || c.silicon_overlay)) return "port on silicon";
  return nullptr;
}

void check_fast_reader(std::string_view text) {
  const std::optional<BoardDocument> fast = read_board_document_fast(text);
  if (!fast) return;
  const auto general = read_board_document(text);
  if (!general) fail("fast reader accepted what the general reader refuses", std::string(text));
  if (fast->version != general->version || fast->records.size() != general->records.size()) {
    fail("fast reader read another document", std::string(text));
  }
  for (size_t i = 0; i < fast->records.size(); ++i) {
    if (!(fast->records[i].cell == general->records[i].cell) ||
        !(fast->records[i].contents == general->records[i].contents)) {
      fail("fast reader read another record", std::string(text));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_fast_reader(text);
  auto board = from_json(text);
  if (!board) {
    if (board.error().message().empty()) fail("empty error message", std::string(text));
    return 0;
  }
  if (board->revision() != 0) fail("read board has a revision", std::string(text));
  for (const auto& entry : board->cells()) {
    if (const char* rule = broken_rule(entry.value)) fail(rule, std::string(text));
  }

  const std::string written = to_json(*board);
  auto again = from_json(written);
  if (!again) fail("written board does not read back", again.error().message() + "\n" + written);
  if (again->size() != board->size()) fail("cell count changed", written);
  const std::string rewritten = to_json(*again);
  if (rewritten != written) fail("round trip changed the text", written + "\n----\n" + rewritten);
  return 0;
}
