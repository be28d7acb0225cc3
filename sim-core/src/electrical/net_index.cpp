#include "net_index.h"

#include "sim_core/electrical/electrical.h"

namespace sim_core::electrical {

namespace {

// Counting sort without a second offsets array: on entry begin[net + 1] holds net's
// entry count, on return begin[net] is the offset of net's first entry. for_each_entry
// hands every (net, entry) pair to the callback it is given.
template <typename Entries, typename ForEachEntry>
void fill_by_net(std::vector<uint32_t>& begin, Entries& entries, ForEachEntry for_each_entry) {
  for (size_t net = 1; net < begin.size(); ++net) begin[net] += begin[net - 1];
  entries.resize(begin.back());
  // Filling advances begin[net] to the end of net's entries, which is where net + 1 starts.
  for_each_entry([&](uint32_t net, const auto& entry) { entries[begin[net]++] = entry; });
  for (size_t net = begin.size() - 1; net > 0; --net) begin[net] = begin[net - 1];
  begin[0] = 0;
}

}  // namespace

void NetIndex::build(const CompiledBoard& board) {
  const auto& devices = board.devices;
  channel_begin.assign(size_t{board.net_count} + 1, 0);
  gate_begin.assign(size_t{board.net_count} + 1, 0);
  for (const Device& d : devices) {
    ++channel_begin[d.a + 1];
    ++channel_begin[d.b + 1];
    ++gate_begin[d.gate + 1];
  }
  fill_by_net(channel_begin, channel_ends, [&](auto place) {
    for (uint32_t i = 0; i < devices.size(); ++i) {
      place(devices[i].a, ChannelEnd{i, devices[i].b});
      place(devices[i].b, ChannelEnd{i, devices[i].a});
    }
  });
  fill_by_net(gate_begin, gated, [&](auto place) {
    for (uint32_t i = 0; i < devices.size(); ++i) place(devices[i].gate, GatedDevice{i, devices[i].active});
  });
}

bool NetIndex::resize_nets(const CompiledBoard& board) {
  if (channel_begin.empty() || gate_begin.empty() || channel_ends.size() != 2 * board.devices.size() ||
      gated.size() != board.devices.size()) {
    return false;
  }
  const size_t offsets = size_t{board.net_count} + 1;
  if (offsets < channel_begin.size() &&
      (channel_begin[offsets - 1] != channel_ends.size() || gate_begin[offsets - 1] != gated.size())) {
    return false;
  }
  channel_begin.resize(offsets, static_cast<uint32_t>(channel_ends.size()));
  gate_begin.resize(offsets, static_cast<uint32_t>(gated.size()));
  return true;
}

void NetIndex::clear() {
  for (auto* offsets : {&channel_begin, &gate_begin}) {
    offsets->clear();
    offsets->shrink_to_fit();
  }
  channel_ends.clear();
  channel_ends.shrink_to_fit();
  gated.clear();
  gated.shrink_to_fit();
}

size_t NetIndex::memory_bytes() const {
  return (channel_begin.capacity() + gate_begin.capacity()) * sizeof(uint32_t) +
         channel_ends.capacity() * sizeof(ChannelEnd) + gated.capacity() * sizeof(GatedDevice);
}

}  // namespace sim_core::electrical
