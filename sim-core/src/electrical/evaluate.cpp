/*
 * Moves the live state, a level for each net and a conduction flag for each device, forward step
 * by step. A step spreads the port drives through the devices that conducted before it, then sets
 * conduction from the new gate levels. evaluate_step picks the event-driven step or a full pass
 * through the scratch buffers, and settle_from_all_low leaves a whole settle to the settle cache.
 * Whichever way the state changes, the event state must be told what switched or be made to ask
 * for a full step. Nothing here advances tick; reset sets it to 0.
 */
#include <limits>
#include <memory>

#include "evaluation_caches.h"
#include "sim_core/board/board.h"
#include "sim_core/electrical/electrical.h"
#include "sim_core/fatal.h"

namespace sim_core::electrical {

using board::PortKind;

EvaluationCachesSlot::EvaluationCachesSlot() : caches_(std::make_unique<EvaluationCaches>()) {}
EvaluationCachesSlot::~EvaluationCachesSlot() = default;
EvaluationCachesSlot::EvaluationCachesSlot(const EvaluationCachesSlot& other)
    : caches_(std::make_unique<EvaluationCaches>(*other.caches_)) {}
// A moved-from slot gets fresh caches, so that every slot always holds some.
EvaluationCachesSlot::EvaluationCachesSlot(EvaluationCachesSlot&& other) noexcept
    : caches_(std::exchange(other.caches_, std::make_unique<EvaluationCaches>())) {}
EvaluationCachesSlot& EvaluationCachesSlot::operator=(const EvaluationCachesSlot& other) {
  if (this != &other) *caches_ = *other.caches_;
  return *this;
}
EvaluationCachesSlot& EvaluationCachesSlot::operator=(EvaluationCachesSlot&& other) noexcept {
  // Swapping leaves the other slot with this one's caches, so neither becomes empty.
  if (this != &other) caches_.swap(other.caches_);
  return *this;
}

bool port_drives(PortKind kind, bool initial_state, uint32_t clock_period_ticks, uint64_t tick) {
  switch (kind) {
    case PortKind::PowerHigh: return true;
    case PortKind::Input: return initial_state;
    case PortKind::Clock: {
      // Low for the first period after a reset, then high for a period, and so on.
      const uint64_t period = clock_period_ticks == 0 ? 1 : clock_period_ticks;
      // With period 4, ticks 0 to 3 give quotient 0 (low), 4 to 7 give 1 (high) and 8 gives 2
      // (low). A period of 0 counts as 1, which avoids dividing by zero and changes the drive at
      // each tick.
      return (tick / period) % 2 == 1;
    }
    case PortKind::Output: return false;
  }
  return false;
}

// Computes one full step into the scratch buffers and leaves levels and conduction alone, so the
// caller can compare the two before taking it over.
void ElectricalState::evaluate_runtime_scratch() {
  if (!compiled) sim_core::fatal("evaluation step without a compiled board");
  const CompiledBoard& board = *compiled;
  const uint32_t net_count = board.net_count;

  // Sized here rather than by every compile, so that a compile costs what it changed.
  scratch_levels.resize(net_count);
  scratch_conduction.resize(board.devices.size());
  UnionFind& sets = caches.get().scratch_union_find;
  sets.reset(net_count);
  // Sets are built from the conduction of the previous step. A gate that rises in this step
  // therefore closes its channel now, but the joined nets show it one step later.
  for (size_t i = 0; i < board.devices.size(); ++i) {
    if (conduction[i]) sets.unite(board.devices[i].a, board.devices[i].b);
  }
  scratch_driven.assign(net_count, 0);
  for (const CompiledPort& port : board.ports) {
    if (port_drives(port.kind, port.initial_state, port.clock_period_ticks, tick)) {
      // The flag is kept at the root of the set, so a single driving port makes each net of the
      // set high, and a set without one is low.
      scratch_driven[sets.find(port.net)] = 1;
    }
  }
  for (uint32_t net = 0; net < net_count; ++net) scratch_levels[net] = scratch_driven[sets.find(net)];
  // Runs after the levels are complete, because a device conducts when its gate's new level equals
  // its active level.
  for (size_t i = 0; i < board.devices.size(); ++i) {
    scratch_conduction[i] = scratch_levels[board.devices[i].gate] == board.devices[i].active ? 1 : 0;
  }
}

void ElectricalState::index_circuit() {
  if (!compiled) sim_core::fatal("indexing without a compiled board");
  caches.get().events.index_circuit(*compiled);
}

void ElectricalState::index_ports() {
  if (!compiled) sim_core::fatal("indexing without a compiled board");
  caches.get().events.index_ports(*compiled);
}

// Advances one step and tells whether anything changed.
bool ElectricalState::evaluate_step() {
  if (!compiled) sim_core::fatal("evaluation step without a compiled board");
  EventDrivenStep& events = caches.get().events;
  // A compiled board that no compile indexed (the hooks were bypassed) starts over.
  if (!events.indexes(*compiled)) events.index_circuit(*compiled);
  // Both ways give the same result; on a busy circuit the full pass is the cheaper one.
  if (!events.full_step_pending() && !events.prefers_full_pass(*compiled, tick)) {
    return events.step(*compiled, tick, levels, conduction);
  }
  evaluate_runtime_scratch();
  // Must come before the swap: it compares the old conduction with the new to list the devices
  // that switched, which seed the next event-driven step.
  events.record_full_step(*compiled, tick, conduction, scratch_conduction);
  if (scratch_levels == levels && scratch_conduction == conduction) return false;
  levels.swap(scratch_levels);
  conduction.swap(scratch_conduction);
  return true;
}

// The vectors are taken without a size check; they need one entry for each net and each device, as
// later steps index them by those numbers. The event state has not seen the change, so the next
// step is a full one.
bool ElectricalState::set_runtime_state(const std::vector<uint8_t>& new_levels,
                                        const std::vector<uint8_t>& new_conduction) {
  if (new_levels == levels && new_conduction == conduction) return false;
  levels = new_levels;
  conduction = new_conduction;
  caches.get().events.require_full_step();
  return true;
}

// Takes over what evaluate_runtime_scratch left in the scratch buffers, so that must have run for
// the present board.
bool ElectricalState::install_scratch() {
  // Results of a pass the event state did not see: it cannot tell what switched.
  caches.get().events.require_full_step();
  if (scratch_levels == levels && scratch_conduction == conduction) return false;
  levels.swap(scratch_levels);
  conduction.swap(scratch_conduction);
  return true;
}

// Stops at the largest value instead of wrapping round to a revision already used.
void ElectricalState::advance_live_revision() {
  if (live_revision != std::numeric_limits<uint64_t>::max()) ++live_revision;
}

// Settles only after a first compile or a changed circuit. When the circuit is preserved the live
// state stays, and changed ports take effect with the next step.
void ElectricalState::settle_if_needed(const Board& board) {
  const CompileOutcome outcome = ensure_compiled(board);
  if (outcome == CompileOutcome::UpToDate || outcome == CompileOutcome::Preserved) return;
  if (!compiled || compiled->net_count == 0) return;
  settle_from_all_low();
}

void ElectricalState::settle_from_all_low() {
  if (!compiled) sim_core::fatal("settle without a compiled board");
  EvaluationCaches& c = caches.get();
  if (!c.events.indexes(*compiled)) c.events.index_circuit(*compiled);
  // An oscillating circuit is left in the state of the last step.
  const uint32_t steps = c.settle_cache.settle(*compiled, tick, levels, conduction);
  // Hands over the devices that switched last, so that stepping can go on event-driven, even from
  // an oscillating state.
  c.events.record_step_result(*compiled, tick, c.settle_cache.last_switched());
  // The revision moves by one however many steps the settle took.
  if (steps > 0) advance_live_revision();
}

void ElectricalState::step_once() {
  if (!compiled || compiled->net_count == 0) return;
  if (evaluate_step()) advance_live_revision();
}

void ElectricalState::reset() {
  compiled.reset();
  compiled_revision = 0;
  tick = 0;
  live_revision = 0;
  for (auto* buffer : {&levels, &conduction, &scratch_levels, &scratch_conduction, &scratch_driven}) {
    // clear keeps the capacity; shrink_to_fit asks for the memory back as well.
    buffer->clear();
    buffer->shrink_to_fit();
  }
  caches = EvaluationCachesSlot{};
}

// Counts reserved capacity, not the used size, and leaves out the compiled board.
size_t ElectricalState::runtime_memory_bytes() const {
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  const EvaluationCaches& c = caches.get();
  return bytes(levels) + bytes(conduction) + bytes(scratch_levels) + bytes(scratch_conduction) + bytes(scratch_driven) +
         size_t{c.scratch_union_find.size()} * sizeof(uint32_t) + c.events.memory_bytes() +
         c.settle_cache.memory_bytes();
}

CellLiveState ElectricalState::cell_live_state(Cell c) const {
  CellLiveState live;
  if (!compiled) return live;
  const CompiledCell* nets = compiled->find(c);
  if (nets == nullptr) return live;
  // Also covers parts the cell lacks: kNoNet lies beyond the levels and reads as low.
  auto level = [this](uint32_t net) -> uint8_t { return net < levels.size() ? levels[net] : 0; };
  live.metal = level(nets->metal_net);
  live.metal_overlay = level(nets->bridge_net);
  live.silicon = level(nets->silicon_net);
  live.silicon_overlay = level(nets->gate_net);
  if (nets->device != kNoNet) {
    const Device& device = compiled->devices[nets->device];
    // A channel has two nets but one value to show: ends at 1 and 0 give 1.
    live.silicon = level(device.a) | level(device.b);
    live.conducting = nets->device < conduction.size() ? conduction[nets->device] : 0;
  }
  if (nets->port != kNoNet) live.port = level(compiled->ports[nets->port].net);
  return live;
}

}  // namespace sim_core::electrical
