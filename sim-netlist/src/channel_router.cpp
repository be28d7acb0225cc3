/*
 * Wires a channel between columns. plan_channel gives each net a vertical track, reusing a track
 * once its last net has ended, and draw_channel then draws the nets with that plan, which must
 * come from the same list in the same order.
 */
#include "sim_netlist/channel_router.h"

#include <algorithm>
#include <numeric>
#include <queue>

namespace sim_netlist {
namespace {

// Lowest and highest row over both sides. A net without rows gives lo above hi, so callers need at
// least one row per net.
std::pair<int32_t, int32_t> span(const ChannelNet& net) {
  int32_t lo = INT32_MAX;
  int32_t hi = INT32_MIN;
  for (const auto* rows : {&net.west_rows, &net.east_rows}) {
    for (int32_t r : *rows) {
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
  }
  return {lo, hi};
}

}  // namespace

ChannelPlan plan_channel(const std::vector<ChannelNet>& nets) {
  ChannelPlan plan;
  plan.track.assign(nets.size(), 0);
  std::vector<std::pair<int32_t, int32_t>> spans(nets.size());
  for (size_t i = 0; i < nets.size(); ++i) spans[i] = span(nets[i]);
  std::vector<size_t> order(nets.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spans[a].first < spans[b].first; });
  // Free tracks by the row their last net ends on; the lowest-numbered free track first.
  using Busy = std::pair<int32_t, int32_t>;  // (last row, track)
  std::priority_queue<Busy, std::vector<Busy>, std::greater<>> busy;
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> free_tracks;
  for (size_t i : order) {
    // Strictly less, since nets that share even one row would collide on one track. Spans 0-4, 2-6
    // and 5-9 get tracks 0, 1 and 0, so two tracks suffice.
    while (!busy.empty() && busy.top().first < spans[i].first) {
      free_tracks.push(busy.top().second);
      busy.pop();
    }
    int32_t t = 0;
    if (free_tracks.empty()) {
      t = plan.tracks++;
    } else {
      t = free_tracks.top();
      free_tracks.pop();
    }
    plan.track[i] = t;
    busy.push({spans[i].second, t});
  }
  return plan;
}

void draw_channel(RouteGrid& grid, int32_t first_x, const std::vector<ChannelNet>& nets, const ChannelPlan& plan) {
  // One column past the last track, where the east-side wires end.
  const int32_t east_x = first_x + plan.tracks;
  for (size_t i = 0; i < nets.size(); ++i) {
    const ChannelNet& net = nets[i];
    const int32_t x = first_x + plan.track[i];
    const auto [lo, hi] = span(net);
    grid.line({x, lo}, {x, hi}, net.net);
    for (int32_t r : net.west_rows) grid.line({first_x - 1, r}, {x, r}, net.net);
    for (int32_t r : net.east_rows) grid.line({x, r}, {east_x, r}, net.net);
  }
}

}  // namespace sim_netlist
