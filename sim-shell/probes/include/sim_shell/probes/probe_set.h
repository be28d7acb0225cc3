#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/cell.h"
#include "sim_core/sim/sim_state.h"

// The ports the user watches over time: probed with Shift+click in Interact mode, drawn
// as the waveform strip above the toolbox. Probes are not part of the board; they follow
// their port through moves and go with it when it is erased.
namespace sim_shell::probes {

using sim_core::cell::Cell;

inline constexpr size_t kMaxProbes = 8;
// Ticks of history each probe keeps: ten simulated seconds.
inline constexpr size_t kHistoryTicks = 200;

// The levels of the last `kHistoryTicks` ticks, oldest first.
class LevelHistory {
 public:
  void push(uint8_t level);
  void clear() { size_ = 0; }
  size_t size() const { return size_; }
  // Level `i` ticks after the oldest kept one (0 <= i < size()).
  uint8_t at(size_t i) const;

 private:
  std::array<uint8_t, kHistoryTicks> levels_{};
  size_t next_ = 0;  // slot the next level goes to
  size_t size_ = 0;
};

struct Probe {
  Cell cell;
  LevelHistory history;
};

struct ProbeSet {
  std::vector<Probe> probes;  // in the order added
  // Grows whenever a probe is added, removed or moved (not with the history): what the
  // probes file was last written for is compared against it.
  uint64_t revision = 0;

  bool contains(Cell cell) const;
  // The probed cells, in order.
  std::vector<Cell> cells() const;
};

enum class ToggleOutcome : uint8_t {
  Added = 0,
  Removed = 1,
  Full = 2,    // the strip already holds kMaxProbes probes
  NoPort = 3,  // nothing to probe in that cell
};

// Shift+click on `cell`: removes its probe, else adds one at the end when the cell holds
// a port and there is room.
ToggleOutcome toggle_probe(ProbeSet& set, const sim_core::board::Board& board, Cell cell);

// Replaces the probes by those of `cells` that hold a port on `board`, in order, without
// repeats and at most kMaxProbes; the histories start empty.
void set_probes(ProbeSet& set, const sim_core::board::Board& board, std::span<const Cell> cells);

// Drops the probes whose cell no longer holds a port (erased, deleted, undone, or a
// board that replaced the old one).
void drop_probes_without_port(ProbeSet& set, const sim_core::board::Board& board);

// Appends the level every probed port shows now: one tick of history.
void sample_levels(ProbeSet& set, const sim_core::sim::SimState& sim);
void clear_histories(ProbeSet& set);

// Where the moves of a command list take the probes. Taken before the list is applied;
// `finish_follow` then moves each probe whose port arrived where its move led.
struct FollowPlan {
  uint64_t revision_before = 0;
  // Per probe: the cell the list's moves lead it to (its own cell when nothing moves it)
  // and its port as it was. Empty when the list moves nothing.
  std::vector<Cell> destinations;
  std::vector<sim_core::board::Port> ports;
};

FollowPlan plan_follow(const ProbeSet& set, const sim_core::board::Board& board,
                       std::span<const sim_core::sim::Command> commands);
// After the list: probes follow their moved ports, and probes of erased ports go.
void finish_follow(ProbeSet& set, const FollowPlan& plan, const sim_core::board::Board& board);

}  // namespace sim_shell::probes
