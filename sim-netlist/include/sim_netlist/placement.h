#pragma once

#include <cstdint>
#include <vector>

#include "sim_netlist/mapping.h"

// Placement: elements levelised into columns, west to east in signal order, and ordered
// within each column to keep the wires between neighbouring columns short.
//
// Channel c lies west of column c (channel 0 at the west edge, channel `column_count` at
// the east edge). A net's driver reaches the channel after it (channel 0 for a design
// input), its readers the channel before them; the net appears in every channel between
// the westernmost and the easternmost of these and passes each column in between as a
// feedthrough. Loop breakers sit in column 0, so what feeds them comes back west.
namespace sim_netlist {

struct Slot {
  bool feedthrough = false;
  uint32_t index = 0;  // the element, or the net a feedthrough carries
};

struct Placement {
  std::vector<uint32_t> column_of;  // per element
  std::vector<std::vector<Slot>> columns;
  std::vector<std::vector<int32_t>> slot_y;  // per column, per slot: its lowest row (even)
  // Per net: the first and the last channel it appears in; a net no one reads has
  // last < first.
  std::vector<uint32_t> first_channel;
  std::vector<int64_t> last_channel;
  std::vector<int64_t> driver;  // per net: the element driving it, -1 for a design input
  size_t column_count() const { return columns.size(); }
};

// The columns; the order within them is left to `order_columns`.
Placement place(const MappedDesign& design);

// Barycentre sweeps over the columns, west to east and back: each slot is ordered by,
// and placed as near as the slots below it allow to, the rows of the pins it connects to
// in the neighbouring column, so that the wires between columns run mostly straight.
// The last sweep runs west to east, in signal order.
struct SlotHeights {
  std::vector<int32_t> element_height;  // per element
  std::vector<int32_t> element_output_row;
  std::vector<std::vector<int32_t>> element_input_rows;  // per element, per input (-1: self)
  int32_t feedthrough_height = 2;
};
void order_columns(const MappedDesign& design, const SlotHeights& heights, Placement& placement, int sweeps);

}  // namespace sim_netlist
