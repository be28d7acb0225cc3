#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "circuit_pieces.h"
#include "group_flood.h"

namespace sim_core::electrical {

// Settles one piece on its own from all-low levels and no conduction, step by step as
// the whole board's settle would (event-driven: a step recomputes only the groups of
// the devices that switched in the step before). The piece's nets are driven only
// through channels to a high constant, and a constant gate holds its level.
class PieceSettler {
 public:
  // Runs steps until one changes nothing or `step_limit` steps have changed something;
  // returns how many changed something.
  uint32_t settle(uint32_t net_count, std::span<const PieceDevice> devices, uint32_t step_limit);

  // The state after those steps, in the piece's numbering.
  const std::vector<uint8_t>& levels() const { return levels_; }
  const std::vector<uint8_t>& conduction() const { return conduction_; }
  // Devices whose conduction changed in the last step run (empty when the piece settled).
  const std::vector<uint32_t>& last_switched() const { return switched_; }

  size_t memory_bytes() const;

 private:
  void index(uint32_t net_count, std::span<const PieceDevice> devices);
  void visit_group(uint32_t seed);
  bool step(std::span<const PieceDevice> devices);

  // Per net: channel ends (device, other end) and gated devices, as offsets into flat lists.
  std::vector<uint32_t> channel_begin_;
  std::vector<uint32_t> channel_device_;
  std::vector<uint32_t> channel_other_;
  std::vector<uint32_t> gate_begin_;
  std::vector<uint32_t> gated_;
  std::vector<uint32_t> cursor_;

  std::vector<uint8_t> levels_;
  std::vector<uint8_t> conduction_;
  std::vector<uint32_t> switched_;
  std::vector<uint32_t> next_switched_;
  GroupFlood flood_;
};

}  // namespace sim_core::electrical
