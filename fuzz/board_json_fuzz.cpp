// Any text either fails to read with an error that has a message, or reads into a board
// whose written form reads back to a board that writes the same text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim_core/board/json.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "board_json_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using sim_core::board::from_json;
  using sim_core::board::to_json;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto board = from_json(text);
  if (!board) {
    if (board.error().message().empty()) fail("empty error message", std::string(text));
    return 0;
  }
  if (board->revision() != 0) fail("read board has a revision", std::string(text));

  const std::string written = to_json(*board);
  auto again = from_json(written);
  if (!again) fail("written board does not read back", again.error().message() + "\n" + written);
  if (again->size() != board->size()) fail("cell count changed", written);
  const std::string rewritten = to_json(*again);
  if (rewritten != written) fail("round trip changed the text", written + "\n----\n" + rewritten);
  return 0;
}
