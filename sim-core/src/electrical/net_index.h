#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim_core::electrical {

struct CompiledBoard;

// One channel seen from one of its two nets.
struct ChannelEnd {
  uint32_t device = 0;
  uint32_t other_net = 0;
};

// A device seen from the net that gates it.
struct GatedDevice {
  uint32_t device = 0;
  uint8_t active = 1;
};

// For every net, the channels that touch it and the devices it gates. Each relation is
// one flat entry list plus net_count + 1 offsets into it (net n owns entries
// begin[n] .. begin[n + 1]), so a rebuild reuses the buffers and allocates nothing per net.
struct NetIndex {
  std::vector<uint32_t> channel_begin;
  std::vector<ChannelEnd> channel_ends;
  std::vector<uint32_t> gate_begin;
  std::vector<GatedDevice> gated;

  // Indexes the devices of `board`; linear in nets and devices.
  void build(const CompiledBoard& board);
  // Takes the net count of `board` when its devices are those indexed: nets beyond the
  // old count have no entries, and those beyond the new count had none. Reports false,
  // changing nothing, when the index cannot be for these devices.
  bool resize_nets(const CompiledBoard& board);
  void clear();
  size_t memory_bytes() const;
};

}  // namespace sim_core::electrical
