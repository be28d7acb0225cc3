#include "sim_netlist/layout.h"

#include <algorithm>
#include <cmath>

#include "sim_netlist/cell_template.h"
#include "sim_netlist/maze_router.h"
#include "sim_netlist/placement.h"

namespace sim_netlist {

using sim_core::board::Port;
using sim_core::board::PortKind;
using sim_core::cell::neighbor;

namespace {

// The power spine runs north along this column, west of every row; input ports sit west
// of it with their way in between.
constexpr int32_t kInputPortX = 0;
constexpr int32_t kSpineX = 2;
// Free columns east of the last element before the output ports, and free rows around
// the layout, for wires that go round.
constexpr int32_t kEastMargin = 6;
constexpr int32_t kEdgeMargin = 4;
// Rip-ups the router may take before the layout tries again with more room: one per
// so many nets, and a few at least.
constexpr size_t kNetsPerRipUp = 8;
constexpr size_t kRipUpsAtLeast = 16;
// The room tried, tightest first.
constexpr Spacing kSpacings[] = {{3, 6}, {5, 10}, {8, 16}, {12, 24}};

// Rows of the design's ports on an edge, in bit order: odd rows (the power lines take
// even ones) spread over the rows from `low` to `high`, two apart at least.
std::vector<int32_t> port_rows(size_t count, int32_t low, int32_t high) {
  std::vector<int32_t> rows;
  int32_t next = low | 1;
  for (size_t i = 0; i < count; ++i) {
    const double want = low + (static_cast<double>(i) + 0.5) * (high - low) / static_cast<double>(count);
    int32_t row = std::max(next, static_cast<int32_t>(std::floor(want)) | 1);
    rows.push_back(row);
    next = row + 2;
  }
  return rows;
}

// A pin and the side its way in lies on.
struct PinAccess {
  Cell pin;
  Direction side;
  NetId net;
};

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

  std::vector<CellShape> shapes;
  shapes.reserve(design.elements.size());
  for (const Element& el : design.elements) {
    shapes.push_back(cell_shape(el));
    out.stats.transistors += shapes.back().transistors;
  }
  // Room between elements and rows grows until the wiring fits.
  struct Attempt {
    std::optional<RouteGrid> grid;
    std::string error;
    bool retry = false;
  };
  auto attempt = [&](const Spacing& spacing) -> Attempt {
    out.net_cell.clear();
    out.input_cells.clear();
    out.output_cells.clear();
    const Placement pl = place(design, shapes, spacing, kSpineX + 1 + spacing.element_gap);
    const int32_t bottom = pl.rows.empty() ? 0 : pl.rows.front().power_y;
    const int32_t top = pl.rows.empty() ? 0 : pl.rows.back().top;
    const std::vector<int32_t> in_rows = port_rows(design.inputs.size(), bottom, top);
    const std::vector<int32_t> out_rows = port_rows(design.outputs.size(), bottom, top);
    const int32_t east_edge = pl.east_x + kEastMargin;

    RouteGrid grid;
    const uint32_t power_net = static_cast<uint32_t>(nets);
    uint32_t next_net = power_net + 1;

    // Power: the port at the foot of the spine, a line under every row, a rail up each
    // element.
    const Cell power_port{kSpineX, bottom - 2};
    const int32_t spine_top = pl.rows.empty() ? bottom : pl.rows.back().power_y;
    grid.line(power_port, {kSpineX, spine_top}, power_net);
    grid.at(power_port).port = Port{PortKind::PowerHigh, std::string(kPowerLabel)};
    for (const PlacedRow& row : pl.rows) grid.line({kSpineX, row.power_y}, {row.last_rail_x, row.power_y}, power_net);

    // The elements, each with an escape from every pin to the open rows beside its row.
    out.net_cell.assign(nets, std::nullopt);
    std::vector<Cell> roots(nets);
    std::vector<uint8_t> has_root(nets, 0);
    std::vector<std::vector<Cell>> pins(nets);
    std::vector<PinAccess> accesses;
    for (size_t e = 0; e < design.elements.size(); ++e) {
      const Element& el = design.elements[e];
      const CellShape& shape = shapes[e];
      const Cell origin = pl.origin[e];
      if (!shape.paths.empty()) {
        const int32_t rail_top = origin.y + shape.output_row + 2 * static_cast<int32_t>(shape.paths.size() - 1);
        grid.line({origin.x, pl.rows[pl.row_of[e]].power_y}, {origin.x, rail_top}, power_net);
      }
      const PlacedRow& row = pl.rows[pl.row_of[e]];
      const Cell out_pin{origin.x + shape.width, origin.y + shape.output_row};
      draw_cell(grid, origin, shape, el, out_pin.x, next_net);
      const Cell out_end{out_pin.x, row.top + 1};
      grid.line(out_pin, out_end, el.output);
      accesses.push_back({out_end, Direction::North, el.output});
      roots[el.output] = out_end;
      has_root[el.output] = 1;
      out.net_cell[el.output] = out_pin;
      const std::vector<Escape> escapes = input_escapes(shape);
      for (size_t i = 0; i < el.inputs.size(); ++i) {
        if (el.inputs[i] == kSelfInput) continue;
        const int32_t y = origin.y + shape.entry_row[i];
        const Cell turn{origin.x + escapes[i].column, y};
        const Cell end{turn.x, escapes[i].up ? row.top + 1 : row.power_y - 1};
        grid.line(turn, {origin.x, y}, el.inputs[i]);
        grid.line(turn, end, el.inputs[i]);
        pins[el.inputs[i]].push_back(end);
        accesses.push_back({end, escapes[i].up ? Direction::North : Direction::South, el.inputs[i]});
      }
    }
    for (size_t i = 0; i < design.inputs.size(); ++i) {
      const Cell c{kInputPortX, in_rows[i]};
      const NetId net = design.inputs[i].net;
      grid.metal(c, net);
      grid.at(c).port = input_ports[i];
      out.input_cells.push_back(c);
      out.net_cell[net] = c;
      roots[net] = c;
      has_root[net] = 1;
      accesses.push_back({c, Direction::East, net});
    }
    for (size_t i = 0; i < design.outputs.size(); ++i) {
      const Cell c{east_edge, out_rows[i]};
      const NetId net = design.outputs[i].net;
      grid.metal(c, net);
      grid.at(c).port = Port{PortKind::Output, design.outputs[i].label};
      out.output_cells.push_back(c);
      pins[net].push_back(c);
      accesses.push_back({c, Direction::West, net});
    }

    const int32_t low = std::min({power_port.y, in_rows.empty() ? bottom : in_rows.front(),
                                  out_rows.empty() ? bottom : out_rows.front()}) -
                        kEdgeMargin;
    const int32_t high =
        std::max({top, in_rows.empty() ? top : in_rows.back(), out_rows.empty() ? top : out_rows.back()}) + kEdgeMargin;
    // The wires, shortest nets first: they are the most likely to find a straight way.
    std::vector<std::pair<int64_t, NetId>> by_span;
    for (NetId net = 0; net < nets; ++net) {
      if (pins[net].empty()) continue;
      if (!has_root[net])
        return Attempt{{}, "layout fault: net \"" + design.net_names[net] + "\" has no driver", false};
      int32_t x0 = roots[net].x, x1 = x0, y0 = roots[net].y, y1 = y0;
      for (const Cell c : pins[net]) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
      }
      by_span.emplace_back(int64_t{x1} - x0 + y1 - y0, net);
    }
    std::sort(by_span.begin(), by_span.end());

    MazeRouter router(grid, GridBounds{kInputPortX, low, east_edge, high});
    for (NetId net = 0; net < nets; ++net) {
      if (has_root[net]) router.pin(roots[net]);
      for (const Cell c : pins[net]) router.pin(c);
    }
    // A pin is reached through its way in, which no other wire may take.
    for (const PinAccess& a : accesses) router.reserve(neighbor(a.pin, a.side), a.net);
    std::vector<MazeRouter::NetRequest> requests;
    requests.reserve(by_span.size());
    for (const auto& [span, net] : by_span) requests.push_back({net, roots[net], pins[net]});
    if (const auto failed = router.route_all(requests, requests.size() / kNetsPerRipUp + kRipUpsAtLeast)) {
      return Attempt{{}, "layout fault: no way found for net \"" + design.net_names[*failed] + "\"", true};
    }
    out.stats.width = east_edge - kInputPortX + 1;
    out.stats.height = high - low + 1;
    out.stats.depth = pl.depth;
    return Attempt{std::move(grid), {}, false};
  };
  Attempt done;
  for (const Spacing& spacing : kSpacings) {
    done = attempt(spacing);
    if (!done.retry) break;
  }
  if (!done.grid) return sim_core::Unexpected{done.error};
  const RouteGrid& grid = *done.grid;
  auto board = grid.build();
  if (!board) return sim_core::Unexpected{board.error()};
  out.board = std::move(*board);
  out.stats.gates = design.gate_count;
  out.stats.flip_flops = design.flip_flop_count;
  out.stats.cells = out.board.size();
  return out;
}

}  // namespace sim_netlist
