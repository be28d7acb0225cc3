/*
 * Sizes and draws the cell of one element. cell_shape turns the element's switch network into
 * columns and rows, and draw_cell must be given that same shape to put silicon, vias and metal on
 * the grid. Column 0 is the power side, each input has a column, and the last column is the
 * output. External inputs enter on the low odd rows; above them, each path takes an even row with
 * its gate contacts on the odd row over it.
 */
#include "sim_netlist/cell_template.h"

#include <algorithm>

namespace sim_netlist {

using sim_core::board::SiliconKind;
using sim_core::cell::kEast;
using sim_core::cell::kNorth;
using sim_core::cell::kSouth;
using sim_core::cell::kWest;

namespace {

SiliconKind channel_kind(const Literal& lit) { return lit.p_channel ? SiliconKind::P : SiliconKind::N; }

// Cells a kind hop needs between two channels of different kinds.
constexpr int32_t kHopCells = 2;

}  // namespace

CellShape cell_shape(const Element& element) {
  CellShape shape;
  const size_t n = element.inputs.size();
  shape.paths = switch_network(element.kind, n).paths;
  std::vector<uint8_t> hop_after(n, 0);
  for (auto& path : shape.paths) {
    // Input columns grow eastward with the input index, so a path in this order can be drawn in
    // one sweep.
    std::sort(path.begin(), path.end(), [](const Literal& a, const Literal& b) { return a.input < b.input; });
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      // The hop widens the column gap for the whole cell, even if only one path changes kind
      // there.
      if (path[i].p_channel != path[i + 1].p_channel) hop_after[path[i].input] = 1;
    }
    shape.transistors += path.size();
  }
  int32_t x = 1;
  shape.input_x.resize(n);
  for (size_t i = 0; i < n; ++i) {
    shape.input_x[i] = x;
    // With two inputs and a hop after the first, the columns are 1 and 4, the hop fills 2 and 3,
    // the output is column 5 and the width is 6.
    x += 1 + (hop_after[i] ? kHopCells : 0);
  }
  const int32_t output_x = n == 0 ? 1 : shape.input_x[n - 1] + 1;
  shape.width = output_x + 1;
  // -1 stays for a self input, which has no entry from outside.
  shape.entry_row.assign(n, -1);
  int32_t external = 0;
  bool self = false;
  for (size_t i = 0; i < n; ++i) {
    if (element.inputs[i] == kSelfInput) {
      self = true;
    } else {
      shape.entry_row[i] = 2 * external + 1;
      ++external;
    }
  }
  shape.output_row = 2 * external;
  // Two external inputs and one path give output_row 4 and height 6. A self input adds two rows,
  // so its feedback runs on row 6, above the gate contacts on row 5.
  shape.height = shape.output_row + 2 * static_cast<int32_t>(shape.paths.size()) + (self ? 2 : 0);
  shape.height = std::max(shape.height, shape.output_row + 2);
  return shape;
}

// The origin is the cell's corner, but east_x is a grid column, not an offset. next_net must start
// above all net ids in use, as each hop takes a number from it.
void draw_cell(RouteGrid& grid, Cell origin, const CellShape& shape, const Element& element, int32_t east_x,
               uint32_t& next_net) {
  auto at = [&](int32_t x, int32_t y) { return Cell{origin.x + x, origin.y + y}; };
  const size_t n = element.inputs.size();
  const int32_t output_x = shape.width - 1;
  const int32_t path_base = shape.output_row;
  const int32_t feedback_row = shape.height - 2;
  // How far up each input's line reaches, and from where.
  std::vector<int32_t> top(n, -1);
  std::vector<int32_t> bottom(n, -1);
  for (size_t p = 0; p < shape.paths.size(); ++p) {
    for (const Literal& lit : shape.paths[p]) {
      const int32_t via_row = path_base + 2 * static_cast<int32_t>(p) + 1;
      top[lit.input] = std::max(top[lit.input], via_row);
      // Paths are visited upward, so the first contact row seen is the lowest.
      if (bottom[lit.input] < 0) bottom[lit.input] = via_row;
    }
  }
  int32_t output_top = path_base + std::max<int32_t>(0, 2 * static_cast<int32_t>(shape.paths.size()) - 2);
  for (size_t i = 0; i < n; ++i) {
    const int32_t x = shape.input_x[i];
    if (element.inputs[i] == kSelfInput) {
      grid.line(at(x, bottom[i]), at(x, feedback_row), element.output);
      grid.line(at(x, feedback_row), at(output_x, feedback_row), element.output);
      // The output column is extended to the feedback row, so that the self input's line meets it.
      output_top = feedback_row;
      continue;
    }
    const NetId net = element.inputs[i];
    const int32_t row = shape.entry_row[i];
    grid.line(at(0, row), at(x, row), net);
    if (top[i] > row) grid.line(at(x, row), at(x, top[i]), net);
  }
  grid.line(at(output_x, path_base), at(output_x, output_top), element.output);
  grid.line(at(output_x, path_base), Cell{east_x, origin.y + path_base}, element.output);

  for (size_t p = 0; p < shape.paths.size(); ++p) {
    const std::vector<Literal>& path = shape.paths[p];
    const int32_t y = path_base + 2 * static_cast<int32_t>(p);
    // An empty path has no transistors and becomes plain silicon from column 0 to the output.
    SiliconKind kind = path.empty() ? SiliconKind::N : channel_kind(path.front());
    grid.silicon(at(0, y), kind, kEast);
    grid.at(at(0, y)).via = true;
    int32_t x = 1;
    for (size_t l = 0; l < path.size(); ++l) {
      const Literal& lit = path[l];
      const int32_t lx = shape.input_x[lit.input];
      for (; x < lx; ++x) grid.silicon(at(x, y), kind, kEast | kWest);
      grid.transistor(at(lx, y), kind, kNorth);
      // The gate silicon is of the opposite kind to the channel, and its via joins it to the
      // input's metal line.
      const SiliconKind gate_kind = kind == SiliconKind::N ? SiliconKind::P : SiliconKind::N;
      grid.silicon(at(lx, y + 1), gate_kind, kSouth);
      grid.at(at(lx, y + 1)).via = true;
      x = lx + 1;
      if (l + 1 < path.size() && path[l + 1].p_channel != lit.p_channel) {
        // Silicon of two kinds is joined here through metal between two vias, under a net number
        // of its own.
        const uint32_t hop = next_net++;
        grid.silicon(at(x, y), kind, kWest);
        grid.at(at(x, y)).via = true;
        grid.link(at(x, y), Direction::East, hop);
        kind = channel_kind(path[l + 1]);
        grid.silicon(at(x + 1, y), kind, kEast);
        grid.at(at(x + 1, y)).via = true;
        x += kHopCells;
      }
    }
    for (; x < output_x; ++x) grid.silicon(at(x, y), kind, kEast | kWest);
    grid.silicon(at(output_x, y), kind, kWest);
    grid.at(at(output_x, y)).via = true;
  }
}

}  // namespace sim_netlist
