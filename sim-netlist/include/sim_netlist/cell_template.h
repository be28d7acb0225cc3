#pragma once

#include <cstdint>
#include <vector>

#include "sim_netlist/mapping.h"
#include "sim_netlist/route_grid.h"
#include "sim_netlist/switch_network.h"

// One element drawn as cells, in coordinates relative to its origin (x = 0 is the
// element's power rail, y = 0 its lowest row).
//
// Each input is a vertical metal line; it enters from the west on its own odd row and
// every channel it controls takes its gate through a via just above the channel. Each
// path of the network is a row of silicon from a via on the rail to a via on the output
// line, with a transistor where it meets one of its inputs' lines and, where the channel
// kind changes, a hop through metal. The output leaves east on the first path row (an
// even row). An input that is the element's own output is joined to the output line
// over the top of the cell.
namespace sim_netlist {

struct CellShape {
  int32_t width = 0;
  int32_t height = 0;  // even
  int32_t output_row = 0;
  std::vector<int32_t> input_x;             // per input
  std::vector<int32_t> entry_row;           // per input; -1 for the element's own output
  std::vector<std::vector<Literal>> paths;  // literals in input order
  size_t transistors = 0;
};

CellShape cell_shape(const Element& element);

// Draws the element with its origin at `origin`; the output runs east to `east_x`. The
// rail itself is the caller's.
// `next_net` numbers the metal of the kind hops, which belongs to no design net.
void draw_cell(RouteGrid& grid, Cell origin, const CellShape& shape, const Element& element, int32_t east_x,
               uint32_t& next_net);

}  // namespace sim_netlist
