#include "sim_netlist/placement.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace sim_netlist {
namespace {

struct Levels {
  std::vector<uint32_t> level;  // per element
  uint32_t depth = 0;
};

// Each element's level in signal order, loop breakers (and, to cut a loop left over, one
// element of it) at level 0.
Levels levelise(const MappedDesign& design) {
  const size_t nets = design.net_names.size();
  const size_t count = design.elements.size();
  Levels levels;
  std::vector<int64_t> driver(nets, -1);
  for (size_t e = 0; e < count; ++e) driver[design.elements[e].output] = static_cast<int64_t>(e);

  // Kahn's order over the elements that are not loop breakers; a cycle left over gets
  // one of its elements made a loop breaker, which is how a loop lives on the board.
  std::vector<uint8_t> breaker(count, 0);
  for (size_t e = 0; e < count; ++e) breaker[e] = design.elements[e].loop_breaker ? 1 : 0;
  std::vector<std::vector<uint32_t>> readers(nets);
  for (size_t e = 0; e < count; ++e) {
    for (NetId in : design.elements[e].inputs) {
      if (in != kSelfInput) readers[in].push_back(static_cast<uint32_t>(e));
    }
  }
  std::vector<uint32_t> pending(count, 0);
  auto waits_for = [&](NetId in) {
    return in != kSelfInput && driver[in] >= 0 && !breaker[static_cast<size_t>(driver[in])];
  };
  for (size_t e = 0; e < count; ++e) {
    if (breaker[e]) continue;
    for (NetId in : design.elements[e].inputs) pending[e] += waits_for(in) ? 1 : 0;
  }
  std::vector<uint32_t> order;
  order.reserve(count);
  std::vector<uint8_t> done(count, 0);
  std::vector<uint32_t> ready;
  for (size_t e = 0; e < count; ++e) {
    if (breaker[e] || pending[e] == 0) ready.push_back(static_cast<uint32_t>(e));
  }
  size_t next_unbroken = 0;
  while (order.size() < count) {
    if (ready.empty()) {
      while (done[next_unbroken]) ++next_unbroken;
      breaker[next_unbroken] = 1;
      ready.push_back(static_cast<uint32_t>(next_unbroken));
    }
    const uint32_t e = ready.back();
    ready.pop_back();
    if (done[e]) continue;
    done[e] = 1;
    order.push_back(e);
    for (uint32_t r : readers[design.elements[e].output]) {
      if (done[r] || breaker[r]) continue;
      if (breaker[e]) continue;  // a breaker's readers never waited for it
      if (--pending[r] == 0) ready.push_back(r);
    }
    if (breaker[e] && !design.elements[e].loop_breaker) {
      // Made a breaker to cut a cycle: its readers no longer wait for it.
      for (uint32_t r : readers[design.elements[e].output]) {
        if (!done[r] && !breaker[r] && --pending[r] == 0) ready.push_back(r);
      }
    }
  }

  // As soon as possible: the step at which each net settles, the level of each element.
  std::vector<uint32_t> settles_at(nets, 0);
  levels.level.assign(count, 0);
  for (uint32_t e : order) {
    uint32_t level = 0;
    if (!breaker[e]) {
      for (NetId in : design.elements[e].inputs) {
        if (in != kSelfInput) level = std::max(level, settles_at[in]);
      }
    }
    levels.level[e] = level;
    settles_at[design.elements[e].output] = level + 1;
  }

  for (uint32_t l : levels.level) levels.depth = std::max(levels.depth, l + 1);
  return levels;
}

// Rounds of the fit; each costs a sort of the elements.
constexpr int kFitRounds = 20;
// The annealing that refines the fit: moves per element, the share of sites left empty
// so that elements can move, and the temperature's fall (in site pitches).
constexpr int kMovesPerElement = 300;
constexpr double kSpareSites = 0.15;
constexpr double kStartTemperature = 1.0;
constexpr double kEndTemperature = 0.02;
constexpr uint64_t kAnnealSeed = 0x6b656c76;

// The wiring a placement needs, as the half-perimeters of its nets' boxes. Elements sit
// on sites (a row and a place in it); ports are fixed points.
class Annealer {
 public:
  Annealer(const MappedDesign& design, const std::vector<std::vector<uint32_t>>& net_elements, size_t rows,
           size_t columns, double pitch_x, double pitch_y)
      : design_(design), net_elements_(net_elements), columns_(columns), pitch_x_(pitch_x), pitch_y_(pitch_y) {
    const size_t nets = design.net_names.size();
    fixed_.assign(nets, Box{});
    auto anchor = [&](const std::vector<PortBit>& bits, double x) {
      for (size_t i = 0; i < bits.size(); ++i) {
        const double y = (static_cast<double>(i) + 0.5) / static_cast<double>(bits.size()) * rows * pitch_y;
        fixed_[bits[i].net].add(x, y);
      }
    };
    anchor(design.inputs, -pitch_x);
    anchor(design.outputs, static_cast<double>(columns) * pitch_x);
    element_nets_.resize(design.elements.size());
    for (size_t n = 0; n < nets; ++n) {
      for (uint32_t e : net_elements[n]) {
        auto& list = element_nets_[e];
        if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(static_cast<uint32_t>(n));
      }
    }
    site_of_.assign(design.elements.size(), 0);
    occupant_.assign(rows * columns, -1);
    length_.assign(nets, 0.0);
  }

  void put(uint32_t e, size_t site) {
    site_of_[e] = site;
    occupant_[site] = e;
  }
  int64_t occupant(size_t site) const { return occupant_[site]; }

  void run(std::mt19937_64& random) {
    const size_t nets = design_.net_names.size();
    for (size_t n = 0; n < nets; ++n) length_[n] = length(n);
    const size_t elements = design_.elements.size();
    const size_t rows = occupant_.size() / columns_;
    const uint64_t moves = static_cast<uint64_t>(kMovesPerElement) * elements;
    const double fall = std::pow(kEndTemperature / kStartTemperature, 1.0 / static_cast<double>(moves));
    double temperature = kStartTemperature * pitch_x_;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<uint32_t> touched;
    for (uint64_t m = 0; m < moves; ++m, temperature *= fall) {
      const auto a = static_cast<uint32_t>(random() % elements);
      // Moves reach as far as the temperature allows, at least to a neighbour.
      const double reach = temperature / (kStartTemperature * pitch_x_);
      const auto rx = static_cast<int64_t>(std::max(1.0, reach * static_cast<double>(columns_) / 2));
      const auto ry = static_cast<int64_t>(std::max(1.0, reach * static_cast<double>(rows) / 2));
      const auto col = static_cast<int64_t>(site_of_[a] % columns_);
      const auto row = static_cast<int64_t>(site_of_[a] / columns_);
      const int64_t to_col = std::clamp<int64_t>(col + static_cast<int64_t>(random() % (2 * rx + 1)) - rx, 0,
                                                 static_cast<int64_t>(columns_) - 1);
      const int64_t to_row = std::clamp<int64_t>(row + static_cast<int64_t>(random() % (2 * ry + 1)) - ry, 0,
                                                 static_cast<int64_t>(rows) - 1);
      const size_t from = site_of_[a];
      const size_t to = static_cast<size_t>(to_row) * columns_ + static_cast<size_t>(to_col);
      if (to == from) continue;
      const int64_t b = occupant_[to];
      touched = element_nets_[a];
      if (b >= 0) touched.insert(touched.end(), element_nets_[b].begin(), element_nets_[b].end());
      double before = 0;
      for (uint32_t n : touched) before += length_[n];
      swap(a, b, from, to);
      double after = 0;
      for (uint32_t n : touched) after += length(n);
      const double delta = after - before;
      if (delta <= 0 || unit(random) < std::exp(-delta / temperature)) {
        for (uint32_t n : touched) length_[n] = length(n);
      } else {
        swap(a, b, to, from);
      }
    }
  }

 private:
  struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void add(double x, double y) {
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  };

  void swap(uint32_t a, int64_t b, size_t from, size_t to) {
    occupant_[to] = a;
    site_of_[a] = to;
    occupant_[from] = b;
    if (b >= 0) site_of_[static_cast<size_t>(b)] = from;
  }

  double length(size_t n) const {
    Box box = fixed_[n];
    for (uint32_t e : net_elements_[n]) {
      const size_t site = site_of_[e];
      box.add(static_cast<double>(site % columns_) * pitch_x_, static_cast<double>(site / columns_) * pitch_y_);
    }
    return box.x1 < box.x0 ? 0.0 : (box.x1 - box.x0) + (box.y1 - box.y0);
  }

  const MappedDesign& design_;
  const std::vector<std::vector<uint32_t>>& net_elements_;
  size_t columns_;
  double pitch_x_;
  double pitch_y_;
  std::vector<Box> fixed_;
  std::vector<std::vector<uint32_t>> element_nets_;
  std::vector<size_t> site_of_;
  std::vector<int64_t> occupant_;
  std::vector<double> length_;
};

}  // namespace

std::vector<Escape> input_escapes(const CellShape& shape) {
  size_t external = 0;
  for (int32_t row : shape.entry_row) external += row >= 0 ? 1 : 0;
  std::vector<Escape> escapes(shape.entry_row.size());
  const size_t down = (external + 1) / 2;
  size_t k = 0;
  for (size_t i = 0; i < shape.entry_row.size(); ++i) {
    if (shape.entry_row[i] < 0) continue;
    // Inner inputs step further west than outer ones, so their stubs pass north or south
    // of the outer ones' escapes; a free column between two escapes leaves each end open
    // on three sides.
    const size_t step = k < down ? k : external - 1 - k;
    escapes[i] = {-2 - 2 * static_cast<int32_t>(step), k >= down};
    ++k;
  }
  return escapes;
}

int32_t escape_columns(const CellShape& shape) {
  int32_t columns = 1;
  for (const Escape& e : input_escapes(shape)) columns = std::max(columns, -e.column);
  return columns;
}

Placement place(const MappedDesign& design, const std::vector<CellShape>& shapes, const Spacing& spacing,
                int32_t west_x) {
  const size_t count = design.elements.size();
  const size_t nets = design.net_names.size();
  const Levels levels = levelise(design);
  Placement pl;
  pl.depth = levels.depth;
  pl.east_x = west_x + 1;
  if (count == 0) return pl;

  // Each element's nets, and each net's elements and fixed ports (as sums of their
  // positions, in a unit square: inputs on the west edge, outputs on the east).
  std::vector<std::vector<uint32_t>> net_elements(nets);
  std::vector<double> fixed_u(nets, 0.0);
  std::vector<double> fixed_v(nets, 0.0);
  std::vector<double> fixed_count(nets, 0.0);
  for (size_t e = 0; e < count; ++e) {
    const Element& el = design.elements[e];
    net_elements[el.output].push_back(static_cast<uint32_t>(e));
    for (NetId in : el.inputs) {
      if (in != kSelfInput) net_elements[in].push_back(static_cast<uint32_t>(e));
    }
  }
  auto anchor = [&](const std::vector<PortBit>& bits, double u) {
    for (size_t i = 0; i < bits.size(); ++i) {
      fixed_u[bits[i].net] += u;
      fixed_v[bits[i].net] += (static_cast<double>(i) + 0.5) / static_cast<double>(bits.size());
      fixed_count[bits[i].net] += 1;
    }
  };
  anchor(design.inputs, 0.0);
  anchor(design.outputs, 1.0);

  // Rows enough for a square: the rows' length against their pitch.
  std::vector<int32_t> footprint(count);
  double total_width = 0;
  double total_height = 0;
  for (size_t e = 0; e < count; ++e) {
    footprint[e] = escape_columns(shapes[e]) + shapes[e].width + 1 + spacing.element_gap;
    total_width += footprint[e];
    total_height += shapes[e].height;
  }
  const double pitch = total_height / static_cast<double>(count) + 1 + spacing.row_gap;
  // As tall as the ports need, when they need more (two rows a port).
  const double port_rows = 2.0 * static_cast<double>(std::max(design.inputs.size(), design.outputs.size())) / pitch;
  const size_t row_count = std::clamp<size_t>(
      static_cast<size_t>(std::lround(std::max(std::sqrt(total_width / pitch), port_rows))), 1, count);

  // Start in signal order: level west to east, the order of the levels south to north.
  std::vector<double> u(count);
  std::vector<double> v(count);
  {
    std::vector<uint32_t> in_level(levels.depth, 0);
    std::vector<uint32_t> rank(count);
    for (size_t e = 0; e < count; ++e) rank[e] = in_level[levels.level[e]]++;
    for (size_t e = 0; e < count; ++e) {
      u[e] = (levels.level[e] + 0.5) / levels.depth;
      v[e] = (rank[e] + 0.5) / in_level[levels.level[e]];
    }
  }

  std::vector<uint32_t> order(count);
  std::vector<uint32_t> row_of(count);
  std::vector<std::vector<uint32_t>> rows(row_count);
  // Spread by rank: rows of equal length south to north by v, west to east by u.
  auto legalise = [&] {
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return v[a] < v[b]; });
    for (auto& row : rows) row.clear();
    double done = 0;
    for (uint32_t e : order) {
      const size_t r = std::min(row_count - 1, static_cast<size_t>(done / total_width * row_count));
      rows[r].push_back(e);
      row_of[e] = static_cast<uint32_t>(r);
      done += footprint[e];
    }
    for (size_t r = 0; r < row_count; ++r) {
      auto& row = rows[r];
      std::stable_sort(row.begin(), row.end(), [&](uint32_t a, uint32_t b) { return u[a] < u[b]; });
      double length = 0;
      for (uint32_t e : row) length += footprint[e];
      double x = 0;
      for (uint32_t e : row) {
        u[e] = (x + footprint[e] / 2.0) / length;
        v[e] = (static_cast<double>(r) + 0.5) / static_cast<double>(row_count);
        x += footprint[e];
      }
    }
  };
  legalise();
  std::vector<double> centre_u(nets);
  std::vector<double> centre_v(nets);
  std::vector<double> next_u(count);
  std::vector<double> next_v(count);
  for (int round = 0; round < kFitRounds; ++round) {
    for (size_t n = 0; n < nets; ++n) {
      double su = fixed_u[n];
      double sv = fixed_v[n];
      for (uint32_t e : net_elements[n]) {
        su += u[e];
        sv += v[e];
      }
      const double k = fixed_count[n] + static_cast<double>(net_elements[n].size());
      centre_u[n] = k > 0 ? su / k : 0;
      centre_v[n] = k > 0 ? sv / k : 0;
    }
    for (size_t e = 0; e < count; ++e) {
      const Element& el = design.elements[e];
      double su = 0;
      double sv = 0;
      double k = 0;
      auto pull = [&](NetId n) {
        if (net_elements[n].size() + static_cast<size_t>(fixed_count[n]) < 2) return;
        su += centre_u[n];
        sv += centre_v[n];
        k += 1;
      };
      pull(el.output);
      for (NetId in : el.inputs) {
        if (in != kSelfInput) pull(in);
      }
      next_u[e] = k > 0 ? su / k : u[e];
      next_v[e] = k > 0 ? sv / k : v[e];
    }
    u.swap(next_u);
    v.swap(next_v);
    legalise();
  }

  // Onto sites, then annealed.
  size_t columns = static_cast<size_t>(std::ceil(static_cast<double>(count) * (1 + kSpareSites) / row_count));
  for (const auto& row : rows) columns = std::max(columns, row.size());
  const double mean_footprint = total_width / static_cast<double>(count);
  Annealer annealer(design, net_elements, row_count, columns, mean_footprint, pitch);
  for (size_t r = 0; r < row_count; ++r) {
    // A row's empty sites spread among its elements.
    const size_t filled = rows[r].size();
    for (size_t k = 0; k < filled; ++k) annealer.put(rows[r][k], r * columns + k * columns / filled);
  }
  std::mt19937_64 random(kAnnealSeed);
  annealer.run(random);

  // Onto the grid: each row on its power line, its elements west to east with room for
  // their pins; an empty site leaves a gap.
  pl.origin.assign(count, {});
  pl.row_of.assign(count, 0);
  int32_t power_y = 0;
  for (size_t r = 0; r < row_count; ++r) {
    PlacedRow row;
    row.power_y = power_y;
    row.last_rail_x = west_x;
    int32_t height = 0;
    int32_t x = west_x;
    for (size_t k = 0; k < columns; ++k) {
      const int64_t occupant = annealer.occupant(r * columns + k);
      if (occupant < 0) {
        x += static_cast<int32_t>(std::lround(mean_footprint));
        continue;
      }
      const auto e = static_cast<uint32_t>(occupant);
      pl.row_of[e] = static_cast<uint32_t>(r);
      const int32_t ox = x + escape_columns(shapes[e]);
      pl.origin[e] = {ox, power_y + 1};
      row.last_rail_x = ox;
      height = std::max(height, shapes[e].height);
      x = ox + shapes[e].width + 1 + spacing.element_gap;
      pl.east_x = std::max(pl.east_x, ox + shapes[e].width + 1);
    }
    row.top = power_y + height;
    pl.rows.push_back(row);
    power_y = row.top + 1 + spacing.row_gap;
    power_y += power_y & 1;  // power lines on even rows
  }
  return pl;
}

}  // namespace sim_netlist
