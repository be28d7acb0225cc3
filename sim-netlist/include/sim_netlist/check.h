#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim_netlist/layout.h"

// The board run tick by tick beside the design's unit-delay model, with random levels on
// the design's inputs (clock ports run by themselves); every net the layout can point at
// must agree on every tick.
namespace sim_netlist {

struct CheckResult {
  uint64_t ticks = 0;
  size_t vectors = 0;
  std::optional<std::string> difference;  // the first one: tick, net, both levels
};

CheckResult check_layout(const Layout& layout, size_t vectors, uint64_t seed);

}  // namespace sim_netlist
