/*
 * Keeps disjoint sets in one parent array in which a root is its own parent. find shortens the
 * chains that unite builds up.
 */
#include "union_find.h"

#include <cassert>

namespace sim_core::electrical {

void UnionFind::reset(uint32_t n) {
  parent_.resize(n);
  for (uint32_t i = 0; i < n; ++i) parent_[i] = i;
}

uint32_t UnionFind::find(uint32_t i) {
  assert(i < parent_.size());
  // Two passes instead of recursion: long wires make deep chains.
  uint32_t root = i;
  while (parent_[root] != root) root = parent_[root];
  while (parent_[i] != root) {
    const uint32_t next = parent_[i];
    parent_[i] = root;
    i = next;
  }
  return root;
}

void UnionFind::unite(uint32_t a, uint32_t b) {
  const uint32_t ra = find(a);
  const uint32_t rb = find(b);
  // Linking the larger root under the smaller keeps the smallest member as root. Equal roots mean
  // one set already, so nothing is written.
  if (ra < rb) {
    parent_[rb] = ra;
  } else if (rb < ra) {
    parent_[ra] = rb;
  }
}

}  // namespace sim_core::electrical
