#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim_core/cell.h"
#include "sim_core/electrical/net_index.h"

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
  // state starts over, so the next step is a full pass.
  void index_circuit(const CompiledBoard& board);
  // After a compile that changed only port records: re-indexes the ports and marks the
  // nets of every port whose drive changed, appeared or went away.
  void index_ports(const CompiledBoard& board);
  void require_full_step() { full_step_pending_ = true; }
  // Whether the index was built for a board of this many nets, devices and ports.
  bool indexes(const CompiledBoard& board) const;
  // Whether the next step must be a full pass. Visiting groups stays cheaper than the
  // full pass even when a large share of the board switches, so nothing else asks for one.
  bool full_step_pending() const { return full_step_pending_; }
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

 private:
  void take_over_at(const CompiledBoard& board, uint64_t tick);
  void index_port_records(const CompiledBoard& board);
  void index_clocks();
  bool update_ports_in_place(const CompiledBoard& board);
  void mark_clock_edges(const CompiledBoard& board, uint64_t tick);
  void mark_if_drive_changed(const CompiledBoard& board, uint32_t port, uint64_t tick);
  void visit_group(uint32_t seed, const std::vector<uint8_t>& conduction, std::vector<uint8_t>& levels);
  void start_visit_round();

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

  // Per-step work lists; visit_mark_[net] == visit_round_ means visited in this step.
  std::vector<uint32_t> group_;
  std::vector<uint32_t> changed_nets_;
  std::vector<uint32_t> visit_mark_;
  uint32_t visit_round_ = 0;
};

}  // namespace sim_core::electrical
