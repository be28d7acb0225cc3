#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim_netlist/route_grid.h"

// The wiring between two columns. Every net gets one vertical track; its pins reach it
// on their own rows: pins from the west on even rows, pins to the east on odd rows, so a
// west stub and an east stub never share a row and every stub crosses other tracks only
// where they run straight (a metal bridge). Tracks are shared left-edge fashion: nets
// whose rows do not overlap take the same track.
namespace sim_netlist {

struct ChannelNet {
  uint32_t net = 0;
  std::vector<int32_t> west_rows;
  std::vector<int32_t> east_rows;
};

struct ChannelPlan {
  std::vector<int32_t> track;  // per channel net
  int32_t tracks = 0;
};

ChannelPlan plan_channel(const std::vector<ChannelNet>& nets);

// Tracks at first_x, first_x + 1, ...; west stubs start at first_x - 1, east stubs end at
// first_x + tracks (the next column's first cell, or the output ports).
void draw_channel(RouteGrid& grid, int32_t first_x, const std::vector<ChannelNet>& nets, const ChannelPlan& plan);

}  // namespace sim_netlist
