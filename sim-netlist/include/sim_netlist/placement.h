#pragma once

#include <cstdint>
#include <vector>

#include "sim_netlist/mapping.h"

// Placement: elements levelised into columns, west to east in signal order, and ordered
// within each column to keep the wires between neighbouring columns short.
//
// Channel c lies west of column c (channel 0 at the west edge, channel `column_count` at
// the east edge). A net appears in the channel after its driver (channel 0 for a design
// input) and in every channel up to its last sink; it passes each column in between as a
// feedthrough. Loop breakers sit in column 0 and take what drives them from the east
// edge, over the return rows above the layout.
namespace sim_netlist {

struct Slot {
  bool feedthrough = false;
  uint32_t index = 0;  // the element, or the net a feedthrough carries
};

struct Placement {
  std::vector<uint32_t> column_of;  // per element
  std::vector<std::vector<Slot>> columns;
  std::vector<std::vector<int32_t>> slot_y;  // per column, per slot: its lowest row (even)
  // Per net: the channel it first appears in and the last it reaches; `returns` marks nets
  // that also run back to channel 0. A net no one reads has last < first.
  std::vector<uint32_t> first_channel;
  std::vector<int64_t> last_channel;
  std::vector<uint8_t> returns;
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
