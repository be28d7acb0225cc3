#pragma once

#include <cstdint>
#include <vector>

#include "sim_netlist/cell_template.h"
#include "sim_netlist/mapping.h"

// Placement: elements in rows like standard cells, each row standing on its own power
// line, west to east in each row. Where an element goes comes from a two-dimensional
// fit: every element is drawn toward the middle of the nets it touches (the design's
// ports held on the west and east edges), and after every round the whole is spread
// out again by rank into rows, so that nothing piles up.
//
// Every pin of an element leaves its row on a wire of its own (an escape), so that the
// wiring between elements starts and ends in the open rows between the rows of elements:
// the lower half of the inputs leave downward and the upper half upward, each in its own
// column west of the element, stepped so that no two cross; the output leaves upward in
// the column east of the element.
namespace sim_netlist {

// The room left for wiring: free columns between neighbours in a row, free rows between
// rows.
struct Spacing {
  int32_t element_gap = 0;
  int32_t row_gap = 0;
};

struct Escape {
  int32_t column = 0;  // relative to the element's rail
  bool up = false;
};
// Per input of the element (ignored for its own output).
std::vector<Escape> input_escapes(const CellShape& shape);
// Columns west of the rail the escapes take.
int32_t escape_columns(const CellShape& shape);

struct PlacedRow {
  int32_t power_y = 0;  // the row's power line; its elements stand one row above it
  int32_t top = 0;      // the highest row an element of it takes
  int32_t last_rail_x = 0;
};

struct Placement {
  std::vector<Cell> origin;  // per element: the cell's lowest row and its rail's column
  std::vector<uint32_t> row_of;
  std::vector<PlacedRow> rows;
  int32_t east_x = 0;  // the first column east of every element and its pins
  // The logic depth, in gates: the longest path between the design's inputs, its
  // outputs and its loops (each loop cut once).
  size_t depth = 0;
};

Placement place(const MappedDesign& design, const std::vector<CellShape>& shapes, const Spacing& spacing,
                int32_t west_x);

}  // namespace sim_netlist
