#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "group_flood.h"
#include "net_index.h"
#include "sim_core/cell.h"

namespace sim_core::electrical {

struct CompiledBoard;

// A compiled port with the drive the live levels currently reflect.
struct TrackedPort {
  cell::Cell cell;
  uint32_t net = 0;
  uint64_t clock_period = 0;  // 0 for a port that is no clock
  uint8_t drive = 0;
};

// Clock ports of one period: entries begin .. end of the clock list.
struct ClockBucket {
  uint64_t period = 1;
  uint32_t begin = 0;
  uint32_t end = 0;
};

// What an event-driven evaluation step keeps between steps. A step recomputes only the
// groups (nets joined through conducting channels) that hold a device whose conduction
// changed in the previous step or a port whose drive changed since; every other group
// is the same group with the same drive as before, so its levels cannot change. The
// result is exactly that of the full pass, provided levels and conduction came from a
// step: when they are replaced wholesale, the next step must be a full pass.
class EventDrivenStep {
 public:
  // After a compile that changed the circuit: indexes nets, devices and ports; the live
  // state starts over, so the next step is a full pass. `devices_kept`: the compile left
  // every device as it was, so only the net count can have changed for the net index.
  // `patched_ports`, when given: every port kept its cell and net, and only the records
  // of these changed.
  void index_circuit(const CompiledBoard& board, bool devices_kept = false,
                     const std::vector<uint32_t>* patched_ports = nullptr);
  // After a compile that changed only port records: re-indexes the ports and marks the
  // nets of every port whose drive changed, appeared or went away.
  void index_ports(const CompiledBoard& board);
  // After a compile that rewrote only the records of `ports` where they stand (the same
  // cells and nets): costs about those ports, not the board.
  void update_ports(const CompiledBoard& board, std::span<const uint32_t> ports);
  void require_full_step() { full_step_pending_ = true; }
  // Whether the index was built for a board of this many nets, devices and ports.
  bool indexes(const CompiledBoard& board) const;
  // Whether the next step must be a full pass.
  bool full_step_pending() const { return full_step_pending_; }
  // Whether the step at `tick` costs less as a full pass than by visiting groups: the
  // groups to visit (those of the switched devices and of the nets whose drive changed,
  // the clocks at `tick` marked first) times the work a seed took in recent steps,
  // against the full pass's work over every net and device. Either way gives the same
  // result; after a full pass, record_full_step takes over again.
  bool prefers_full_pass(const CompiledBoard& board, uint64_t tick);
  // Takes over after a full pass at `tick` that turned conduction `before` into `after`.
  void record_full_step(const CompiledBoard& board, uint64_t tick, const std::vector<uint8_t>& before,
                        const std::vector<uint8_t>& after);
  // Takes over after levels and conduction were set to the state of a step at `tick` in
  // which the devices `switched` changed conduction (as a settle put together piece by
  // piece leaves them).
  void record_step_result(const CompiledBoard& board, uint64_t tick, const std::vector<uint32_t>& switched);
  // One step at `tick` in place; reports whether any level (and so any conduction) changed.
  bool step(const CompiledBoard& board, uint64_t tick, std::vector<uint8_t>& levels, std::vector<uint8_t>& conduction);

  void clear();
  size_t memory_bytes() const;

  // How many steps visited groups and how many were left to the full pass because it
  // was cheaper, since the last clear().
  struct StepCounts {
    uint64_t event_driven = 0;
    uint64_t cheaper_full_passes = 0;
  };
  StepCounts step_counts() const { return counts_; }

 private:
  void take_over_at(const CompiledBoard& board, uint64_t tick);
  void index_port_records(const CompiledBoard& board);
  void index_clocks();
  bool update_ports_in_place(const CompiledBoard& board);
  // Takes port i's record again; reports whether its clock period changed.
  bool refresh_port(const CompiledBoard& board, uint32_t i);
  void move_clock(uint32_t port, uint64_t old_period);
  void bucket_clocks();
  void mark_clock_edges(const CompiledBoard& board, uint64_t tick);
  void mark_if_drive_changed(const CompiledBoard& board, uint32_t port, uint64_t tick);
  void prefetch_net(uint32_t net, const std::vector<uint8_t>& levels) const;
  void visit_group(uint32_t seed, const std::vector<uint8_t>& conduction, std::vector<uint8_t>& levels);

  NetIndex nets_;
  // Ports: one record each, and per net a list threaded through next_port_on_net_.
  std::vector<TrackedPort> ports_;
  std::vector<TrackedPort> previous_ports_;  // kept so that re-indexing reuses its buffer
  std::vector<uint32_t> first_port_on_net_;
  std::vector<uint32_t> next_port_on_net_;
  // Clock ports grouped by period, so a step looks only at clocks crossing an edge.
  std::vector<uint32_t> clocks_by_period_;
  std::vector<ClockBucket> clock_buckets_;
  // Tick at which every ports_[i].drive was taken.
  uint64_t drive_tick_ = 0;
  bool full_step_pending_ = true;

  // Devices whose conduction changed in the last step, and nets whose drive changed since.
  std::vector<uint32_t> switched_devices_;
  std::vector<uint32_t> next_switched_devices_;
  std::vector<uint32_t> redriven_nets_;

  GroupFlood flood_;
  // Work of the event-driven steps (nets visited and gated devices looked at) per seed
  // group, in 1/16 units, averaged over recent steps.
  uint64_t step_work_ = 0;
  uint32_t work_per_seed_16_ = 16;
  StepCounts counts_;
};

}  // namespace sim_core::electrical
