#include "sim_netlist/placement.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sim_netlist {

Placement place(const MappedDesign& design) {
  const size_t nets = design.net_names.size();
  const size_t count = design.elements.size();
  Placement pl;
  pl.driver.assign(nets, -1);
  for (size_t e = 0; e < count; ++e) pl.driver[design.elements[e].output] = static_cast<int64_t>(e);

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
    return in != kSelfInput && pl.driver[in] >= 0 && !breaker[static_cast<size_t>(pl.driver[in])];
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

  // As soon as possible: the channel a net appears in, the column an element sits in.
  std::vector<uint32_t> source_channel(nets, 0);
  pl.column_of.assign(count, 0);
  for (uint32_t e : order) {
    uint32_t column = 0;
    if (!breaker[e]) {
      for (NetId in : design.elements[e].inputs) {
        if (in != kSelfInput) column = std::max(column, source_channel[in]);
      }
    }
    pl.column_of[e] = column;
    source_channel[design.elements[e].output] = column + 1;
  }

  // Then later where that shortens the wires: an element moves toward its readers when
  // its output saves more feedthroughs than its inputs gain.
  uint32_t columns = 0;
  for (uint32_t c : pl.column_of) columns = std::max(columns, c + 1);
  auto last_use = [&](NetId net, int64_t skip) {
    int64_t last = -1;
    for (uint32_t r : readers[net]) {
      if (static_cast<int64_t>(r) != skip && pl.column_of[r] >= source_channel[net]) {
        last = std::max<int64_t>(last, pl.column_of[r]);
      }
    }
    return last;
  };
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const uint32_t e = *it;
    if (breaker[e]) continue;
    const Element& el = design.elements[e];
    const uint32_t now = pl.column_of[e];
    int64_t limit = static_cast<int64_t>(columns) - 1;
    for (uint32_t r : readers[el.output]) {
      if (!breaker[r]) limit = std::min<int64_t>(limit, static_cast<int64_t>(pl.column_of[r]) - 1);
    }
    if (limit <= now) continue;
    std::vector<int64_t> others(el.inputs.size());
    for (size_t i = 0; i < el.inputs.size(); ++i) {
      if (el.inputs[i] != kSelfInput) others[i] = last_use(el.inputs[i], e);
    }
    int64_t best = now;
    int64_t best_cost = 0;
    for (int64_t c = now + 1; c <= limit; ++c) {
      int64_t cost = -(c - now);
      for (size_t i = 0; i < el.inputs.size(); ++i) {
        if (el.inputs[i] == kSelfInput) continue;
        const int64_t before = std::max<int64_t>(others[i], now);
        const int64_t after = std::max<int64_t>(others[i], c);
        cost += after - before;
      }
      if (cost < best_cost) {
        best_cost = cost;
        best = c;
      }
    }
    if (best != now) {
      pl.column_of[e] = static_cast<uint32_t>(best);
      source_channel[el.output] = static_cast<uint32_t>(best) + 1;
    }
  }

  // Spans and feedthroughs: a net runs through every channel from the westernmost to the
  // easternmost of its driver and its readers, so what feeds a loop breaker back travels
  // west on feedthroughs as everything else travels east.
  pl.first_channel.assign(nets, 0);
  pl.last_channel.assign(nets, -1);
  for (size_t net = 0; net < nets; ++net) pl.first_channel[net] = source_channel[net];
  for (size_t e = 0; e < count; ++e) {
    for (NetId in : design.elements[e].inputs) {
      if (in == kSelfInput) continue;
      const uint32_t column = pl.column_of[e];
      pl.first_channel[in] = std::min(pl.first_channel[in], column);
      pl.last_channel[in] = std::max<int64_t>({pl.last_channel[in], column, source_channel[in]});
    }
  }
  for (const PortBit& bit : design.outputs) pl.last_channel[bit.net] = columns;
  pl.columns.assign(columns, {});
  for (uint32_t e : order) pl.columns[pl.column_of[e]].push_back({false, e});
  for (size_t net = 0; net < nets; ++net) {
    for (int64_t c = pl.first_channel[net]; c < pl.last_channel[net]; ++c) {
      pl.columns[static_cast<size_t>(c)].push_back({true, static_cast<uint32_t>(net)});
    }
  }
  return pl;
}

namespace {

// The non-decreasing sequence nearest to `target` in least squares (pool adjacent
// violators). Slot k sits at its fit plus the heights below it, so the slots keep their
// order, never overlap, and each is as near its wanted row as its neighbours allow.
std::vector<double> nondecreasing_fit(const std::vector<double>& target) {
  struct Block {
    double sum;
    double count;
  };
  std::vector<Block> blocks;
  for (double t : target) {
    blocks.push_back({t, 1});
    while (blocks.size() > 1) {
      const Block& b = blocks.back();
      const Block& a = blocks[blocks.size() - 2];
      if (a.sum / a.count <= b.sum / b.count) break;
      const Block merged{a.sum + b.sum, a.count + b.count};
      blocks.pop_back();
      blocks.back() = merged;
    }
  }
  std::vector<double> fit;
  fit.reserve(target.size());
  for (const Block& b : blocks) fit.insert(fit.end(), static_cast<size_t>(b.count), b.sum / b.count);
  return fit;
}

}  // namespace

void order_columns(const MappedDesign& design, const SlotHeights& heights, Placement& pl, int sweeps) {
  const size_t nets = design.net_names.size();
  const size_t columns = pl.column_count();
  auto height_of = [&](const Slot& s) {
    return s.feedthrough ? heights.feedthrough_height : heights.element_height[s.index];
  };
  // Per channel: the row where each net enters it from the west, and the mean row of its
  // pins on the east side; -1 where the net has none.
  std::vector<std::vector<double>> y_left(columns + 1, std::vector<double>(nets, -1.0));
  std::vector<std::vector<double>> y_right(columns + 1, std::vector<double>(nets, -1.0));
  std::vector<double> sum(nets);
  std::vector<double> count(nets);
  auto record = [&](size_t c) {
    std::vector<double>& left = y_left[c + 1];
    std::vector<double>& right = y_right[c];
    std::fill(left.begin(), left.end(), -1.0);
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(count.begin(), count.end(), 0.0);
    for (size_t k = 0; k < pl.columns[c].size(); ++k) {
      const Slot& s = pl.columns[c][k];
      const int32_t y = pl.slot_y[c][k];
      if (s.feedthrough) {
        left[s.index] = y;
        sum[s.index] += y + 1;
        count[s.index] += 1;
        continue;
      }
      const Element& el = design.elements[s.index];
      left[el.output] = y + heights.element_output_row[s.index];
      for (size_t i = 0; i < el.inputs.size(); ++i) {
        if (el.inputs[i] == kSelfInput) continue;
        sum[el.inputs[i]] += y + heights.element_input_rows[s.index][i];
        count[el.inputs[i]] += 1;
      }
    }
    for (size_t net = 0; net < nets; ++net) right[net] = count[net] > 0 ? sum[net] / count[net] : -1.0;
  };
  pl.slot_y.assign(columns, {});
  int32_t tallest = 0;
  for (size_t c = 0; c < columns; ++c) {
    int32_t y = 0;
    for (const Slot& s : pl.columns[c]) {
      pl.slot_y[c].push_back(y);
      y += height_of(s);
    }
    tallest = std::max(tallest, y);
    record(c);
  }
  // The design's ports pull their wires toward themselves: spread them over the height
  // the columns take, in bit order (the layout puts the ports themselves where their
  // wires end up).
  auto spread = [&](size_t count) { return std::max(2.0, static_cast<double>(tallest) / std::max<size_t>(count, 1)); };
  const double in_pitch = spread(design.inputs.size());
  const double out_pitch = spread(design.outputs.size());
  for (size_t i = 0; i < design.inputs.size(); ++i) y_left[0][design.inputs[i].net] = in_pitch * static_cast<double>(i);
  for (size_t i = 0; i < design.outputs.size(); ++i) {
    y_right[columns][design.outputs[i].net] = out_pitch * static_cast<double>(i) + 1;
  }

  auto resort = [&](size_t c, bool forward) {
    std::vector<Slot>& slots = pl.columns[c];
    std::vector<double> key(slots.size());
    std::vector<double> offset(slots.size(), 0.0);
    for (size_t k = 0; k < slots.size(); ++k) {
      const Slot& s = slots[k];
      double total = 0;
      double pin_rows = 0;
      int n = 0;
      auto take = [&](double v, double row) {
        if (v < 0) return;
        total += v;
        pin_rows += row;
        ++n;
      };
      if (forward) {
        const std::vector<double>& left = y_left[c];
        if (s.feedthrough) {
          take(left[s.index], 1);
        } else {
          const Element& el = design.elements[s.index];
          for (size_t i = 0; i < el.inputs.size(); ++i) {
            if (el.inputs[i] != kSelfInput) take(left[el.inputs[i]], heights.element_input_rows[s.index][i]);
          }
        }
      } else {
        const std::vector<double>& right = y_right[c + 1];
        if (s.feedthrough) {
          take(right[s.index], 0);
        } else {
          take(right[design.elements[s.index].output], heights.element_output_row[s.index]);
        }
      }
      key[k] = n > 0 ? total / n : pl.slot_y[c][k];
      offset[k] = n > 0 ? pin_rows / n : 0;
    }
    std::vector<size_t> idx(slots.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
    std::vector<Slot> sorted;
    sorted.reserve(slots.size());
    std::vector<double> target;
    target.reserve(slots.size());
    std::vector<int32_t> below;  // heights of the slots under each one
    int32_t stacked = 0;
    for (size_t i : idx) {
      sorted.push_back(slots[i]);
      below.push_back(stacked);
      target.push_back(key[i] - offset[i] - stacked);
      stacked += height_of(slots[i]);
    }
    const std::vector<double> shift = nondecreasing_fit(target);
    std::vector<int32_t> ys(sorted.size());
    for (size_t k = 0; k < sorted.size(); ++k) {
      const int32_t z = static_cast<int32_t>(std::floor(std::max(0.0, shift[k]) / 2.0)) * 2;
      ys[k] = z + below[k];
    }
    slots = std::move(sorted);
    pl.slot_y[c] = std::move(ys);
    record(c);
  };
  const int total = sweeps | 1;  // odd: the last sweep runs west to east
  for (int sweep = 0; sweep < total; ++sweep) {
    if (sweep % 2 == 0) {
      for (size_t c = 0; c < columns; ++c) resort(c, true);
    } else {
      for (size_t c = columns; c-- > 0;) resort(c, false);
    }
  }
}

}  // namespace sim_netlist
