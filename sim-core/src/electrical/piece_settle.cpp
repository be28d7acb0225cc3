/*
 * Settles one piece by event-driven steps over flat per-net lists. settle has index build those
 * lists, switches on the devices whose starting gate level makes them conduct, and then repeats
 * step until nothing changes or the limit is reached. A step floods the groups next to the devices
 * in switched_, then re-evaluates only the devices gated by nets whose level changed, and these
 * become the next switched_. Levels thus follow the conduction of the step before, and conduction
 * follows the new levels.
 */
#include "piece_settle.h"

#include <algorithm>

namespace sim_core::electrical {

namespace {

bool is_piece_net(uint32_t end) { return end < kLowEnd; }

}  // namespace

void PieceSettler::index(uint32_t net_count, std::span<const PieceDevice> devices) {
  // Counts go one place to the right, so the running sum below turns entry n into the start of net
  // n's list and entry n + 1 into its end. Counts of 2, 0 and 3 give 0 2 0 3, then 0 2 2 5.
  channel_begin_.assign(size_t{net_count} + 1, 0);
  gate_begin_.assign(size_t{net_count} + 1, 0);
  for (const PieceDevice& d : devices) {
    if (is_piece_net(d.a)) ++channel_begin_[d.a + 1];
    if (is_piece_net(d.b)) ++channel_begin_[d.b + 1];
    if (is_piece_net(d.gate)) ++gate_begin_[d.gate + 1];
  }
  for (uint32_t n = 0; n < net_count; ++n) {
    channel_begin_[n + 1] += channel_begin_[n];
    gate_begin_[n + 1] += gate_begin_[n];
  }
  channel_device_.resize(channel_begin_.back());
  channel_other_.resize(channel_begin_.back());
  // cursor_ is the next free slot of each net, a copy so that the begin offsets survive the
  // filling. The last offset is left out because it is the total, not a net.
  cursor_.assign(channel_begin_.begin(), channel_begin_.end() - 1);
  auto add_end = [this](uint32_t net, uint32_t device, uint32_t other) {
    const uint32_t slot = cursor_[net]++;
    channel_device_[slot] = device;
    channel_other_[slot] = other;
  };
  for (uint32_t i = 0; i < devices.size(); ++i) {
    const PieceDevice& d = devices[i];
    if (is_piece_net(d.a)) add_end(d.a, i, d.b);
    if (is_piece_net(d.b)) add_end(d.b, i, d.a);
  }
  gated_.resize(gate_begin_.back());
  cursor_.assign(gate_begin_.begin(), gate_begin_.end() - 1);
  for (uint32_t i = 0; i < devices.size(); ++i) {
    if (is_piece_net(devices[i].gate)) gated_[cursor_[devices[i].gate]++] = i;
  }
}

uint32_t PieceSettler::settle(uint32_t net_count, std::span<const PieceDevice> devices, uint32_t step_limit) {
  index(net_count, devices);
  levels_.assign(net_count, 0);
  conduction_.assign(devices.size(), 0);
  flood_.reset(net_count);
  switched_.clear();
  if (step_limit == 0) return 0;

  // First step: with nothing conducting no piece net reaches a high constant, so every
  // level stays low and only the conduction follows the gates.
  for (uint32_t i = 0; i < devices.size(); ++i) {
    // A gate on a piece net reads low here because every net starts low, so a device with active 0
    // on such a gate conducts from the first step.
    const uint8_t gate_level = devices[i].gate == kHighEnd ? 1 : 0;
    if (gate_level != devices[i].active) continue;
    conduction_[i] = 1;
    switched_.push_back(i);
  }
  if (switched_.empty()) return 0;
  uint32_t steps = 1;
  while (steps < step_limit && step(devices)) ++steps;
  return steps;
}

void PieceSettler::visit_group(uint32_t seed) {
  if (flood_.visited(seed)) return;
  flood_.flood(seed, levels_, [this](uint32_t net, auto reach) {
    uint8_t driven = 0;
    for (uint32_t e = channel_begin_[net]; e < channel_begin_[net + 1]; ++e) {
      // A device that does not conduct separates groups, so the flood stops there. A high constant
      // drives the net but is not flooded through, and a low constant adds nothing.
      if (!conduction_[channel_device_[e]]) continue;
      const uint32_t other = channel_other_[e];
      if (other == kHighEnd) {
        driven = 1;
      } else if (is_piece_net(other)) {
        reach(other);
      }
    }
    return driven;
  });
}

bool PieceSettler::step(std::span<const PieceDevice> devices) {
  flood_.start_round();
  // Groups are found with the conduction of the step before, before any of it changes.
  for (uint32_t device : switched_) {
    // Both ends are seeds because a device that just stopped conducting may have split its group
    // in two, and each half needs its own level.
    if (is_piece_net(devices[device].a)) visit_group(devices[device].a);
    if (is_piece_net(devices[device].b)) visit_group(devices[device].b);
  }
  next_switched_.clear();
  for (uint32_t net : flood_.changed_nets()) {
    for (uint32_t e = gate_begin_[net]; e < gate_begin_[net + 1]; ++e) {
      const uint32_t device = gated_[e];
      const uint8_t conducts = levels_[net] == devices[device].active ? 1 : 0;
      if (conduction_[device] == conducts) continue;
      conduction_[device] = conducts;
      next_switched_.push_back(device);
    }
  }
  switched_.swap(next_switched_);
  // The result tells whether levels moved, not whether devices switched. A step that changes only
  // nets without gated devices still counts, and leaves switched_ empty for the next one.
  return !flood_.changed_nets().empty();
}

size_t PieceSettler::memory_bytes() const {
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return bytes(channel_begin_) + bytes(channel_device_) + bytes(channel_other_) + bytes(gate_begin_) + bytes(gated_) +
         bytes(cursor_) + bytes(levels_) + bytes(conduction_) + bytes(switched_) + bytes(next_switched_) +
         flood_.memory_bytes();
}

}  // namespace sim_core::electrical
