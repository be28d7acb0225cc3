#pragma once

#include <cstdint>
#include <vector>

#include "sim_netlist/mapping.h"

// The design's own unit-delay model: every element's output takes, one step later, the
// value its function gives for its inputs, exactly as a switch network on the board does
// (a channel switches one step after its gate, and the output follows the channels). The
// very first step after power-up finds every channel off.
namespace sim_netlist {

class GateModel {
 public:
  explicit GateModel(const MappedDesign& design);

  // One step: the elements read the levels of the previous step; the design's inputs
  // then take `inputs` (one level per design input).
  void step(const std::vector<uint8_t>& inputs);
  // Steps with fixed inputs until nothing changes, at most `limit` steps; whether it
  // came to rest.
  bool settle(const std::vector<uint8_t>& inputs, int limit);

  uint8_t level(NetId net) const { return levels_[net]; }
  const std::vector<uint8_t>& levels() const { return levels_; }

 private:
  const MappedDesign& design_;
  std::vector<uint8_t> levels_;
  std::vector<uint8_t> next_;
  std::vector<uint8_t> scratch_;
  bool powered_ = false;
};

}  // namespace sim_netlist
