#pragma once

#include <cstdint>
#include <vector>

namespace sim_core::electrical {

// Disjoint sets whose root is always the smallest member, so numbering sets by their
// root follows node order.
class UnionFind {
 public:
  // n singleton sets; keeps the buffer so repeated resets do not allocate.
  void reset(uint32_t n);
  uint32_t size() const { return static_cast<uint32_t>(parent_.size()); }

  // Root of i; every node on the way is pointed straight at the root.
  uint32_t find(uint32_t i);
  // Joins the sets of a and b under the smaller of the two roots.
  void unite(uint32_t a, uint32_t b);

 private:
  std::vector<uint32_t> parent_;
};

}  // namespace sim_core::electrical
