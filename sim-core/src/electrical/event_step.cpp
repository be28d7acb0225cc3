#include "event_step.h"

#include <algorithm>
#include <limits>

#include "sim_core/electrical/electrical.h"

namespace sim_core::electrical {

namespace {

constexpr uint32_t kNoPort = std::numeric_limits<uint32_t>::max();

uint64_t clock_period(const CompiledPort& port) { return port.clock_period_ticks == 0 ? 1 : port.clock_period_ticks; }

uint8_t drive_at(const CompiledPort& port, uint64_t tick) {
  return port_drives(port.kind, port.initial_state, port.clock_period_ticks, tick) ? 1 : 0;
}

TrackedPort tracked(const CompiledPort& port, uint64_t tick) {
  const uint64_t period = port.kind == board::PortKind::Clock ? clock_period(port) : 0;
  return TrackedPort{port.cell, port.net, period, drive_at(port, tick)};
}

// The order of the clock list: by period, then by port.
bool clock_before(uint64_t period_a, uint32_t a, uint64_t period_b, uint32_t b) {
  return period_a != period_b ? period_a < period_b : a < b;
}

bool cells_in_row_major_order(const std::vector<TrackedPort>& ports) {
  return std::is_sorted(ports.begin(), ports.end(), [](const TrackedPort& a, const TrackedPort& b) {
    return cell::row_major_less(a.cell, b.cell);
  });
}

}  // namespace

void EventDrivenStep::index_circuit(const CompiledBoard& board, bool devices_kept,
                                    const std::vector<uint32_t>* patched_ports) {
  if (!devices_kept || !nets_.resize_nets(board)) nets_.build(board);
  // The live state starts over, so no port's drive is marked as changed.
  full_step_pending_ = true;
  // A change of circuit seldom moves a port or renumbers its net: the port records and
  // the per-net port lists then stay, only sized to the new net count (no port is on a
  // net beyond it, or its number would have changed).
  if (patched_ports != nullptr && ports_.size() == board.ports.size()) {
    update_ports(board, *patched_ports);
    first_port_on_net_.resize(board.net_count, kNoPort);
  } else if (update_ports_in_place(board)) {
    first_port_on_net_.resize(board.net_count, kNoPort);
  } else {
    first_port_on_net_.assign(board.net_count, kNoPort);
    index_port_records(board);
  }
  flood_.reset(board.net_count);
  switched_devices_.clear();
  next_switched_devices_.clear();
  redriven_nets_.clear();
}

bool EventDrivenStep::indexes(const CompiledBoard& board) const {
  return nets_.channel_begin.size() == size_t{board.net_count} + 1 && first_port_on_net_.size() == board.net_count &&
         nets_.channel_ends.size() == 2 * board.devices.size() && ports_.size() == board.ports.size();
}

void EventDrivenStep::index_ports(const CompiledBoard& board) {
  if (nets_.channel_begin.size() != size_t{board.net_count} + 1 || first_port_on_net_.size() != board.net_count) {
    index_circuit(board);
    return;
  }
  if (update_ports_in_place(board)) return;
  previous_ports_.swap(ports_);
  for (const TrackedPort& old : previous_ports_) {
    if (old.net < first_port_on_net_.size()) first_port_on_net_[old.net] = kNoPort;
  }
  index_port_records(board);
  if (full_step_pending_) return;  // the next step recomputes every net anyway

  auto redrive = [this, &board](uint32_t net) {
    if (net < board.net_count) redriven_nets_.push_back(net);
  };
  if (!cells_in_row_major_order(previous_ports_) || !cells_in_row_major_order(ports_)) {
    for (const TrackedPort& old : previous_ports_) redrive(old.net);
    for (const TrackedPort& now : ports_) redrive(now.net);
    return;
  }
  // Both lists run in cell order: walk them side by side.
  size_t i = 0;
  size_t j = 0;
  while (i < previous_ports_.size() || j < ports_.size()) {
    const bool removed = j == ports_.size() ||
                         (i < previous_ports_.size() && cell::row_major_less(previous_ports_[i].cell, ports_[j].cell));
    const bool added =
        !removed && (i == previous_ports_.size() || cell::row_major_less(ports_[j].cell, previous_ports_[i].cell));
    if (removed) {
      redrive(previous_ports_[i++].net);
    } else if (added) {
      redrive(ports_[j++].net);
    } else {
      const TrackedPort& old = previous_ports_[i++];
      const TrackedPort& now = ports_[j++];
      if (old.net != now.net) {
        redrive(old.net);
        redrive(now.net);
      } else if (old.drive != now.drive) {
        redrive(now.net);
      }
    }
  }
}

void EventDrivenStep::index_port_records(const CompiledBoard& board) {
  const auto& ports = board.ports;
  ports_.resize(ports.size());
  next_port_on_net_.resize(ports.size());
  for (uint32_t i = 0; i < ports.size(); ++i) {
    ports_[i] = tracked(ports[i], drive_tick_);
    next_port_on_net_[i] = first_port_on_net_[ports[i].net];
    first_port_on_net_[ports[i].net] = i;
  }
  index_clocks();
}

void EventDrivenStep::index_clocks() {
  clocks_by_period_.clear();
  for (uint32_t i = 0; i < ports_.size(); ++i) {
    if (ports_[i].clock_period != 0) clocks_by_period_.push_back(i);
  }
  std::sort(clocks_by_period_.begin(), clocks_by_period_.end(), [this](uint32_t a, uint32_t b) {
    return clock_before(ports_[a].clock_period, a, ports_[b].clock_period, b);
  });
  bucket_clocks();
}

void EventDrivenStep::bucket_clocks() {
  clock_buckets_.clear();
  for (uint32_t i = 0; i < clocks_by_period_.size(); ++i) {
    const uint64_t period = ports_[clocks_by_period_[i]].clock_period;
    if (clock_buckets_.empty() || clock_buckets_.back().period != period) clock_buckets_.push_back({period, i, i});
    clock_buckets_.back().end = i + 1;
  }
}

// One port's clock period changed from `old_period` (0: it was no clock): it leaves its
// place in the list by period and takes its new one.
void EventDrivenStep::move_clock(uint32_t port, uint64_t old_period) {
  auto period_of = [&](uint32_t clock) { return clock == port ? old_period : ports_[clock].clock_period; };
  if (old_period != 0) {
    const auto at = std::partition_point(clocks_by_period_.begin(), clocks_by_period_.end(), [&](uint32_t clock) {
      return clock_before(period_of(clock), clock, old_period, port);
    });
    if (at != clocks_by_period_.end() && *at == port) clocks_by_period_.erase(at);
  }
  const uint64_t period = ports_[port].clock_period;
  if (period == 0) return;
  const auto at = std::partition_point(clocks_by_period_.begin(), clocks_by_period_.end(), [&](uint32_t clock) {
    return clock_before(ports_[clock].clock_period, clock, period, port);
  });
  clocks_by_period_.insert(at, port);
}

bool EventDrivenStep::refresh_port(const CompiledBoard& board, uint32_t i) {
  // Field by field: a whole temporary record here stalls on store forwarding.
  const CompiledPort& port = board.ports[i];
  TrackedPort& record = ports_[i];
  const uint64_t period = port.kind == board::PortKind::Clock ? clock_period(port) : 0;
  const uint8_t drive = drive_at(port, drive_tick_);
  if (drive != record.drive) {
    record.drive = drive;
    if (!full_step_pending_) redriven_nets_.push_back(record.net);
  }
  if (period == record.clock_period) return false;
  record.clock_period = period;
  return true;
}

// The usual ports-only change (a click) keeps every port on its cell and net: then the
// records are updated where they stand and the per-net lists stay as they are.
bool EventDrivenStep::update_ports_in_place(const CompiledBoard& board) {
  const auto& ports = board.ports;
  if (ports.size() != ports_.size()) return false;
  for (uint32_t i = 0; i < ports.size(); ++i) {
    if (!(ports[i].cell == ports_[i].cell) || ports[i].net != ports_[i].net) return false;
  }
  bool clocks_changed = false;
  for (uint32_t i = 0; i < ports.size(); ++i) clocks_changed = refresh_port(board, i) || clocks_changed;
  if (clocks_changed) index_clocks();
  return true;
}

void EventDrivenStep::update_ports(const CompiledBoard& board, std::span<const uint32_t> ports) {
  bool clocks_changed = false;
  for (uint32_t i : ports) {
    const uint64_t old_period = ports_[i].clock_period;
    if (!refresh_port(board, i)) continue;
    move_clock(i, old_period);
    clocks_changed = true;
  }
  if (clocks_changed) bucket_clocks();
}

void EventDrivenStep::record_full_step(const CompiledBoard& board, uint64_t tick, const std::vector<uint8_t>& before,
                                       const std::vector<uint8_t>& after) {
  switched_devices_.clear();
  for (uint32_t i = 0; i < after.size(); ++i) {
    if (before[i] != after[i]) switched_devices_.push_back(i);
  }
  take_over_at(board, tick);
}

void EventDrivenStep::record_step_result(const CompiledBoard& board, uint64_t tick,
                                         const std::vector<uint32_t>& switched) {
  switched_devices_.assign(switched.begin(), switched.end());
  take_over_at(board, tick);
}

void EventDrivenStep::take_over_at(const CompiledBoard& board, uint64_t tick) {
  redriven_nets_.clear();
  drive_tick_ = tick;
  // Only a clock's drive depends on the tick; every other record took its drive when
  // it was indexed or refreshed.
  for (uint32_t port : clocks_by_period_) ports_[port].drive = drive_at(board.ports[port], tick);
  full_step_pending_ = false;
}

void EventDrivenStep::mark_if_drive_changed(const CompiledBoard& board, uint32_t port, uint64_t tick) {
  const uint8_t drive = drive_at(board.ports[port], tick);
  if (drive == ports_[port].drive) return;
  ports_[port].drive = drive;
  redriven_nets_.push_back(ports_[port].net);
}

void EventDrivenStep::mark_clock_edges(const CompiledBoard& board, uint64_t tick) {
  if (tick == drive_tick_) return;
  if (tick == drive_tick_ + 1) {
    // One tick on: only clocks whose period divides the tick change phase.
    for (const ClockBucket& bucket : clock_buckets_) {
      if (tick % bucket.period != 0) continue;
      for (uint32_t i = bucket.begin; i < bucket.end; ++i) mark_if_drive_changed(board, clocks_by_period_[i], tick);
    }
  } else {
    for (uint32_t port : clocks_by_period_) mark_if_drive_changed(board, port, tick);
  }
  drive_tick_ = tick;
}

namespace {

// How much one unit of the event-driven step's work costs against one net or device of
// the full pass, in 1/16 (measured on the busy generated boards of sim-bench: 7.8 ns
// against 4.4 ns).
constexpr uint64_t kEventWorkCost16 = 28;

// How many seeds (or changed nets) ahead of its visit a step asks for what it will read.
constexpr size_t kReadAhead = 8;

}  // namespace

bool EventDrivenStep::prefers_full_pass(const CompiledBoard& board, uint64_t tick) {
  mark_clock_edges(board, tick);
  const uint64_t seeds = 2 * uint64_t{switched_devices_.size()} + redriven_nets_.size();
  const uint64_t full_pass_work = uint64_t{board.net_count} + board.devices.size();
  const bool cheaper = seeds * work_per_seed_16_ * kEventWorkCost16 > 256 * full_pass_work;
  if (cheaper) ++counts_.cheaper_full_passes;
  return cheaper;
}

void EventDrivenStep::prefetch_net(uint32_t net, const std::vector<uint8_t>& levels) const {
  flood_.prefetch(net);
  __builtin_prefetch(&levels[net]);
  __builtin_prefetch(&first_port_on_net_[net]);
  __builtin_prefetch(&nets_.channel_begin[net]);
}

void EventDrivenStep::visit_group(uint32_t seed, const std::vector<uint8_t>& conduction, std::vector<uint8_t>& levels) {
  if (flood_.visited(seed)) return;
  const uint32_t nets = flood_.flood(seed, levels, [&](uint32_t net, auto reach) {
    uint8_t driven = 0;
    for (uint32_t p = first_port_on_net_[net]; p != kNoPort; p = next_port_on_net_[p]) driven |= ports_[p].drive;
    for (uint32_t e = nets_.channel_begin[net]; e < nets_.channel_begin[net + 1]; ++e) {
      const ChannelEnd& end = nets_.channel_ends[e];
      if (conduction[end.device]) reach(end.other_net);
    }
    return driven;
  });
  step_work_ += nets;
}

bool EventDrivenStep::step(const CompiledBoard& board, uint64_t tick, std::vector<uint8_t>& levels,
                           std::vector<uint8_t>& conduction) {
  ++counts_.event_driven;
  mark_clock_edges(board, tick);
  flood_.start_round();
  const uint64_t seeds = 2 * uint64_t{switched_devices_.size()} + redriven_nets_.size();
  step_work_ = 0;
  // Groups are found with the conduction of the previous step, before any of it is
  // updated below, as the full pass does. The seeds of one step lie anywhere on the
  // board: what the visits read is asked for a few seeds ahead (the device, then its
  // nets), so that on a large board the waits for memory overlap.
  const auto& devices = board.devices;
  const size_t switched = switched_devices_.size();
  for (size_t k = 0; k < switched; ++k) {
    if (k + 2 * kReadAhead < switched) __builtin_prefetch(&devices[switched_devices_[k + 2 * kReadAhead]]);
    if (k + kReadAhead < switched) {
      const Device& ahead = devices[switched_devices_[k + kReadAhead]];
      prefetch_net(ahead.a, levels);
      prefetch_net(ahead.b, levels);
    }
    const Device& device = devices[switched_devices_[k]];
    visit_group(device.a, conduction, levels);
    visit_group(device.b, conduction, levels);
  }
  for (size_t k = 0; k < redriven_nets_.size(); ++k) {
    if (k + kReadAhead < redriven_nets_.size()) prefetch_net(redriven_nets_[k + kReadAhead], levels);
    visit_group(redriven_nets_[k], conduction, levels);
  }
  redriven_nets_.clear();

  // Conduction follows its gate's level, so only devices gated by a changed net switch.
  // The same read-ahead: a net's gated range, then its entries, then their conduction.
  next_switched_devices_.clear();
  const std::vector<uint32_t>& changed_nets = flood_.changed_nets();
  const size_t changed = changed_nets.size();
  for (size_t k = 0; k < changed; ++k) {
    if (k + 2 * kReadAhead < changed) __builtin_prefetch(&nets_.gate_begin[changed_nets[k + 2 * kReadAhead]]);
    if (k + kReadAhead < changed)
      __builtin_prefetch(nets_.gated.data() + nets_.gate_begin[changed_nets[k + kReadAhead]]);
    if (k + kReadAhead / 2 < changed) {
      const uint32_t ahead = changed_nets[k + kReadAhead / 2];
      for (uint32_t e = nets_.gate_begin[ahead]; e < nets_.gate_begin[ahead + 1]; ++e) {
        __builtin_prefetch(&conduction[nets_.gated[e].device]);
      }
    }
    const uint32_t net = changed_nets[k];
    step_work_ += nets_.gate_begin[net + 1] - nets_.gate_begin[net];
    for (uint32_t e = nets_.gate_begin[net]; e < nets_.gate_begin[net + 1]; ++e) {
      const GatedDevice& gated = nets_.gated[e];
      const uint8_t conducts = levels[net] == gated.active ? 1 : 0;
      if (conduction[gated.device] == conducts) continue;
      conduction[gated.device] = conducts;
      next_switched_devices_.push_back(gated.device);
    }
  }
  switched_devices_.swap(next_switched_devices_);
  if (seeds > 0) {
    // An even mix of this step and the ones before, so one odd step does not decide.
    const uint64_t measured = std::min<uint64_t>(16 * step_work_ / seeds, uint64_t{1} << 24);
    work_per_seed_16_ = static_cast<uint32_t>((work_per_seed_16_ + measured + 1) / 2);
  }
  return !changed_nets.empty();
}

void EventDrivenStep::clear() { *this = EventDrivenStep{}; }

size_t EventDrivenStep::memory_bytes() const {
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return nets_.memory_bytes() + bytes(ports_) + bytes(previous_ports_) + bytes(first_port_on_net_) +
         bytes(next_port_on_net_) + bytes(clocks_by_period_) + bytes(clock_buckets_) + bytes(switched_devices_) +
         bytes(next_switched_devices_) + bytes(redriven_nets_) + flood_.memory_bytes();
}

}  // namespace sim_core::electrical
