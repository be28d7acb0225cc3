#include "sim_netlist/layout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "sim_netlist/cell_template.h"
#include "sim_netlist/channel_router.h"
#include "sim_netlist/placement.h"

namespace sim_netlist {

using sim_core::board::Port;
using sim_core::board::PortKind;

namespace {

constexpr int kOrderingSweeps = 6;

// Rows of the design's ports, in bit order: inputs on even rows of the west edge, outputs
// on odd rows of the east edge, each as near as the order allows to the row its wire
// meets the edge's channel, so that a port does not pull its wire across the layout.
std::vector<int32_t> edge_rows(const std::vector<double>& wanted, int32_t parity) {
  std::vector<int32_t> rows;
  int32_t next = parity;
  for (double w : wanted) {
    int32_t row = w < 0 ? next : static_cast<int32_t>(std::floor(w));
    if ((row & 1) != parity) ++row;
    row = std::max(row, next);
    rows.push_back(row);
    next = row + 2;
  }
  return rows;
}

}  // namespace

sim_core::Expected<Layout, std::string> lay_out(const Netlist& netlist, const LayoutOptions& options) {
  Layout out;
  out.design = map_netlist(netlist);
  const MappedDesign& design = out.design;
  const size_t nets = design.net_names.size();

  // Port settings, checked before any work.
  std::vector<Port> input_ports(design.inputs.size());
  for (size_t i = 0; i < design.inputs.size(); ++i) input_ports[i] = Port{PortKind::Input, design.inputs[i].label};
  auto find_input = [&](const std::string& label) -> std::optional<size_t> {
    for (size_t i = 0; i < design.inputs.size(); ++i) {
      if (design.inputs[i].label == label) return i;
    }
    return std::nullopt;
  };
  for (const ClockChoice& clock : options.clocks) {
    const auto i = find_input(clock.port);
    if (!i) return sim_core::Unexpected{"--clock " + clock.port + ": the design has no input of that name"};
    input_ports[*i].kind = PortKind::Clock;
    input_ports[*i].clock_period_ticks = clock.period_ticks;
  }
  for (const std::string& on : options.on) {
    const auto i = find_input(on);
    if (!i) return sim_core::Unexpected{"--on " + on + ": the design has no input of that name"};
    input_ports[*i].initial_state = true;
  }

  Placement pl = place(design);
  std::vector<CellShape> shapes;
  shapes.reserve(design.elements.size());
  SlotHeights heights;
  heights.feedthrough_height = kFeedthroughHeight;
  for (const Element& el : design.elements) {
    shapes.push_back(cell_shape(el));
    heights.element_height.push_back(shapes.back().height);
    heights.element_output_row.push_back(shapes.back().output_row);
    heights.element_input_rows.push_back(shapes.back().entry_row);
    out.stats.transistors += shapes.back().transistors;
  }
  order_columns(design, heights, pl, kOrderingSweeps);

  const size_t columns = pl.column_count();
  std::vector<int32_t> column_width(columns, kFeedthroughWidth);
  std::vector<int32_t> column_height(columns, 0);
  const std::vector<std::vector<int32_t>>& slot_y = pl.slot_y;
  std::vector<int32_t> column_bottom(columns, 0);
  for (size_t c = 0; c < columns; ++c) {
    for (size_t k = 0; k < pl.columns[c].size(); ++k) {
      const Slot& s = pl.columns[c][k];
      if (k == 0) column_bottom[c] = slot_y[c][k];
      const int32_t h = s.feedthrough ? kFeedthroughHeight : shapes[s.index].height;
      if (!s.feedthrough) column_width[c] = std::max(column_width[c], shapes[s.index].width);
      column_height[c] = std::max(column_height[c], slot_y[c][k] + h);
    }
  }
  // Where each net meets channel 0 from the east, and the east channel from the west.
  std::vector<double> first_sink(nets, -1.0);
  std::vector<double> last_source(nets, -1.0);
  if (columns > 0) {
    for (size_t k = 0; k < pl.columns[0].size(); ++k) {
      const Slot& s = pl.columns[0][k];
      auto note = [&](NetId net, int32_t row) {
        if (first_sink[net] < 0 || row < first_sink[net]) first_sink[net] = row;
      };
      if (s.feedthrough) {
        note(s.index, slot_y[0][k] + 1);
        continue;
      }
      const Element& el = design.elements[s.index];
      for (size_t i = 0; i < el.inputs.size(); ++i) {
        if (el.inputs[i] != kSelfInput) note(el.inputs[i], slot_y[0][k] + shapes[s.index].entry_row[i]);
      }
    }
    const size_t last = columns - 1;
    for (size_t k = 0; k < pl.columns[last].size(); ++k) {
      const Slot& s = pl.columns[last][k];
      if (s.feedthrough) {
        last_source[s.index] = slot_y[last][k];
      } else {
        last_source[design.elements[s.index].output] = slot_y[last][k] + shapes[s.index].output_row;
      }
    }
  }
  std::vector<double> wanted_in;
  for (const PortBit& bit : design.inputs) wanted_in.push_back(first_sink[bit.net] - 1);
  std::vector<double> wanted_out;
  for (const PortBit& bit : design.outputs) wanted_out.push_back(last_source[bit.net] + 1);
  const std::vector<int32_t> in_rows = edge_rows(wanted_in, 0);
  const std::vector<int32_t> out_rows = edge_rows(wanted_out, 1);
  auto input_row = [&](size_t i) { return in_rows[i]; };
  auto output_row = [&](size_t i) { return out_rows[i]; };

  int32_t top = 0;
  for (int32_t h : column_height) top = std::max(top, h);
  if (!design.inputs.empty()) top = std::max(top, input_row(design.inputs.size() - 1) + 1);
  if (!design.outputs.empty()) top = std::max(top, output_row(design.outputs.size() - 1) + 1);
  // Two power lines, one over and one under everything, so that each column's rail
  // reaches the nearer; no channel track comes near either. The first rail joins them.
  const int32_t power_row = top;
  int32_t lowest = 0;
  for (size_t c = 0; c < columns; ++c) lowest = std::min(lowest, column_bottom[c]);
  const int32_t ground_side_row = lowest - 1;  // the lower power line (there is no ground)
  std::vector<uint8_t> rail_up(columns, 0);
  bool upper_used = false;
  for (size_t c = 1; c < columns; ++c) {
    rail_up[c] = power_row - column_height[c] < column_bottom[c] - ground_side_row ? 1 : 0;
    upper_used = upper_used || rail_up[c];
  }
  if (columns > 0) rail_up[0] = upper_used ? 1 : 0;

  // The nets of every channel.
  std::vector<std::unordered_map<uint32_t, ChannelNet>> channel(columns + 1);
  auto pin = [&](size_t ch, uint32_t net) -> ChannelNet& {
    ChannelNet& cn = channel[ch][net];
    cn.net = net;
    return cn;
  };
  for (size_t i = 0; i < design.inputs.size(); ++i) {
    const NetId net = design.inputs[i].net;
    if (pl.last_channel[net] >= 0) pin(0, net).west_rows.push_back(input_row(i));
  }
  for (size_t i = 0; i < design.outputs.size(); ++i)
    pin(columns, design.outputs[i].net).east_rows.push_back(output_row(i));
  for (size_t c = 0; c < columns; ++c) {
    for (size_t k = 0; k < pl.columns[c].size(); ++k) {
      const Slot& s = pl.columns[c][k];
      const int32_t y = slot_y[c][k];
      if (s.feedthrough) {
        pin(c, s.index).east_rows.push_back(y + 1);
        pin(c + 1, s.index).west_rows.push_back(y);
        continue;
      }
      const Element& el = design.elements[s.index];
      for (size_t i = 0; i < el.inputs.size(); ++i) {
        if (el.inputs[i] != kSelfInput) pin(c, el.inputs[i]).east_rows.push_back(y + shapes[s.index].entry_row[i]);
      }
      if (pl.last_channel[el.output] >= static_cast<int64_t>(c + 1)) {
        pin(c + 1, el.output).west_rows.push_back(y + shapes[s.index].output_row);
      }
    }
  }

  // Columns and channels, west to east.
  RouteGrid grid;
  const uint32_t power_net = static_cast<uint32_t>(nets);
  uint32_t next_net = power_net + 1;
  out.net_cell.assign(nets, std::nullopt);
  int32_t x = 1;
  std::vector<int32_t> rail_of(columns, 0);
  for (size_t ch = 0; ch <= columns; ++ch) {
    std::vector<ChannelNet> list;
    list.reserve(channel[ch].size());
    for (auto& [net, cn] : channel[ch]) list.push_back(std::move(cn));
    std::sort(list.begin(), list.end(), [](const ChannelNet& a, const ChannelNet& b) { return a.net < b.net; });
    for (const ChannelNet& cn : list) {
      if (cn.west_rows.size() + cn.east_rows.size() < 2) {
        return sim_core::Unexpected{"layout fault: net \"" + design.net_names[cn.net] + "\" ends in a channel"};
      }
    }
    const ChannelPlan plan = plan_channel(list);
    draw_channel(grid, x, list, plan);
    x += plan.tracks;
    if (ch == columns) break;
    const int32_t rail_x = x;
    const int32_t east_x = x + column_width[ch] - 1;
    const int32_t rail_top = rail_up[ch] ? power_row : std::max(column_height[ch] - 1, column_bottom[ch]);
    const int32_t rail_bottom = rail_up[ch] && ch > 0 ? column_bottom[ch] : ground_side_row;
    grid.line({rail_x, rail_bottom}, {rail_x, rail_top}, power_net);
    rail_of[ch] = rail_x;
    for (size_t k = 0; k < pl.columns[ch].size(); ++k) {
      const Slot& s = pl.columns[ch][k];
      const Cell origin{rail_x, slot_y[ch][k]};
      if (s.feedthrough) {
        draw_feedthrough(grid, origin, s.index, east_x);
      } else {
        const Element& el = design.elements[s.index];
        draw_cell(grid, origin, shapes[s.index], el, east_x, next_net);
        out.net_cell[el.output] = Cell{east_x, origin.y + shapes[s.index].output_row};
      }
    }
    x = east_x + 1;
  }
  const int32_t east_edge = x;

  // The power line and the ports.
  int32_t last_up = -1;
  int32_t last_down = 0;
  for (size_t c = 0; c < columns; ++c) {
    if (rail_up[c]) last_up = rail_of[c];
    if (!rail_up[c] || c == 0) last_down = rail_of[c];
  }
  grid.line({0, ground_side_row}, {std::max(last_down, 0), ground_side_row}, power_net);
  if (last_up >= 0) grid.line({rail_of[0], power_row}, {last_up, power_row}, power_net);
  grid.at({0, ground_side_row}).port = Port{PortKind::PowerHigh, std::string(kPowerLabel)};
  for (size_t i = 0; i < design.inputs.size(); ++i) {
    const Cell c{0, input_row(i)};
    grid.metal(c, design.inputs[i].net);
    grid.at(c).port = input_ports[i];
    out.input_cells.push_back(c);
    out.net_cell[design.inputs[i].net] = c;
  }
  for (size_t i = 0; i < design.outputs.size(); ++i) {
    const Cell c{east_edge, output_row(i)};
    grid.metal(c, design.outputs[i].net);
    grid.at(c).port = Port{PortKind::Output, design.outputs[i].label};
    out.output_cells.push_back(c);
  }

  auto board = grid.build();
  if (!board) return sim_core::Unexpected{board.error()};
  out.board = std::move(*board);
  out.stats.gates = design.gate_count;
  out.stats.flip_flops = design.flip_flop_count;
  out.stats.cells = out.board.size();
  out.stats.width = east_edge + 1;
  out.stats.height = power_row - ground_side_row + 1;
  out.stats.columns = columns;
  return out;
}

}  // namespace sim_netlist
