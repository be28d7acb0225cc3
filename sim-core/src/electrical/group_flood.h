#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim_core::electrical {

// One step's search for groups: the nets joined to a seed through conducting channels,
// found breadth first, all taking one level (high when any of them is driven). The
// event-driven step and the settle of a circuit piece both recompute a step this way;
// they differ only in how a net names its conducting neighbours and its drive.
class GroupFlood {
 public:
  // Sizes the marks for `net_count` nets, none visited.
  void reset(uint32_t net_count) {
    mark_.assign(net_count, 0);
    round_ = 0;
  }
  // Starts a step: every net is unvisited again and no level has changed yet.
  void start_round() {
    if (++round_ == 0) {
      std::fill(mark_.begin(), mark_.end(), 0);
      round_ = 1;
    }
    changed_.clear();
  }

  // Whether this step already reached `net`: a seed's usual case, checked before the call.
  bool visited(uint32_t net) const { return mark_[net] == round_; }
  // Asks for `net`'s mark ahead of a visit, so that the visits of far-apart seeds wait
  // for memory side by side instead of one after another.
  void prefetch(uint32_t net) const { __builtin_prefetch(&mark_[net]); }

  // Floods the group of `seed` unless this step already reached it, and sets the
  // group's levels, noting the nets that changed. `expand(net, reach)` calls
  // `reach(other)` for every net a conducting channel joins to `net` and returns 1 when
  // something drives `net` high itself. Returns how many nets the group holds (0 when
  // already visited), the measure of the work done.
  template <typename Expand>
  uint32_t flood(uint32_t seed, std::vector<uint8_t>& levels, Expand&& expand) {
    if (mark_[seed] == round_) return 0;
    mark_[seed] = round_;
    group_.clear();
    group_.push_back(seed);
    auto reach = [this](uint32_t other) {
      if (mark_[other] == round_) return;
      mark_[other] = round_;
      group_.push_back(other);
    };
    uint8_t driven = 0;
    for (size_t k = 0; k < group_.size(); ++k) driven |= expand(group_[k], reach);
    for (uint32_t net : group_) {
      if (levels[net] == driven) continue;
      levels[net] = driven;
      changed_.push_back(net);
    }
    return static_cast<uint32_t>(group_.size());
  }

  // The nets whose level changed since the step started.
  const std::vector<uint32_t>& changed_nets() const { return changed_; }

  size_t memory_bytes() const {
    return (mark_.capacity() + group_.capacity() + changed_.capacity()) * sizeof(uint32_t);
  }

 private:
  std::vector<uint32_t> mark_;  // mark_[net] == round_: visited in this step
  uint32_t round_ = 0;
  std::vector<uint32_t> group_;
  std::vector<uint32_t> changed_;
};

}  // namespace sim_core::electrical
