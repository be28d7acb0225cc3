// Any text, read as each netlist format, either fails with a message or gives a design
// whose every net has one driver; a small design then lays out as a board that reads
// back through the board file reader and agrees with its own gate model tick by tick.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim_core/board/json.h"
#include "sim_netlist/check.h"
#include "sim_netlist/layout.h"
#include "sim_netlist/readers.h"

namespace {

// Designs larger than this are read but not laid out, to keep each run short.
constexpr size_t kMaxLaidOutGates = 64;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "netlist_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using namespace sim_netlist;
  const auto format = static_cast<NetlistFormat>(data[0] % 3);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto netlist = read_netlist(format, text, "fuzz");
  if (!netlist) {
    if (netlist.error().message.empty()) fail("an error without a message", std::string(text));
    return 0;
  }
  if (netlist->gates.size() > kMaxLaidOutGates) return 0;
  auto layout = lay_out(*netlist, {});
  if (!layout) fail("a readable design that does not lay out", layout.error());
  auto back = sim_core::board::from_json(sim_core::board::to_json(layout->board));
  if (!back) fail("a layout the board reader refuses", back.error().message());
  const CheckResult check = check_layout(*layout, 3, 1);
  if (check.difference) fail("a layout that disagrees with its gate model", *check.difference);
  return 0;
}
