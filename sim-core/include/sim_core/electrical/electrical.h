#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/board/large_array_allocator.h"

namespace sim_core::electrical {

using board::Board;
using cell::Cell;

inline constexpr uint32_t kNoNet = std::numeric_limits<uint32_t>::max();

// One transistor: a channel between the nets of its two halves, switched by its gate.
struct Device {
  uint32_t a = 0;  // West or South half
  uint32_t b = 0;  // East or North half
  uint32_t gate = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint8_t active = 1;  // gate level at which the channel conducts: 1 for N, 0 for P
  friend bool operator==(const Device&, const Device&) = default;
};

// The nets of one cell; kNoNet where the cell has no such piece.
struct CompiledCell {
  Cell cell;
  uint32_t metal_net = kNoNet;
  uint32_t bridge_net = kNoNet;
  uint32_t silicon_net = kNoNet;  // primary silicon of a cell without overlay
  uint32_t gate_net = kNoNet;     // overlay silicon of a transistor cell
  uint32_t device = kNoNet;       // the cell's channel: index into devices
  uint32_t port = kNoNet;         // index into ports
};

struct CompiledPort {
  Cell cell;
  std::string label;
  board::PortKind kind = board::PortKind::Input;
  bool initial_state = false;
  uint32_t clock_period_ticks = board::kDefaultClockPeriodTicks;
  uint32_t net = 0;
};

// What recompiling only around a change needs: the board compiled last and its
// circuit in tiles (defined with the compiler). Copies are deep.
struct CompileCache;
class CompileCacheSlot {
 public:
  CompileCacheSlot();
  ~CompileCacheSlot();
  CompileCacheSlot(const CompileCacheSlot& other);
  CompileCacheSlot(CompileCacheSlot&&) noexcept;
  CompileCacheSlot& operator=(const CompileCacheSlot& other);
  CompileCacheSlot& operator=(CompileCacheSlot&&) noexcept;

  CompileCache* get() const { return cache_.get(); }
  void reset(std::unique_ptr<CompileCache> cache);

 private:
  std::unique_ptr<CompileCache> cache_;
};

// What the steps and settles keep between calls: the event-driven step's indexes, the
// settled circuit pieces by form and the full pass's disjoint sets (defined with the
// evaluation). Copies are deep.
struct EvaluationCaches;
class EvaluationCachesSlot {
 public:
  EvaluationCachesSlot();
  ~EvaluationCachesSlot();
  EvaluationCachesSlot(const EvaluationCachesSlot& other);
  EvaluationCachesSlot(EvaluationCachesSlot&&) noexcept;
  EvaluationCachesSlot& operator=(const EvaluationCachesSlot& other);
  EvaluationCachesSlot& operator=(EvaluationCachesSlot&&) noexcept;

  EvaluationCaches& get() { return *caches_; }
  const EvaluationCaches& get() const { return *caches_; }

 private:
  std::unique_ptr<EvaluationCaches> caches_;
};

struct CompiledBoard {
  // A full compile lists them in the order their cells were visited; recompiles around
  // a change append and remove them anywhere.
  board::LargeVector<Device> devices;
  uint32_t net_count = 0;
  // Every cell with at least one net, in (y, x) order: the cell-to-net maps in one table.
  board::LargeVector<CompiledCell> cells;
  std::vector<CompiledPort> ports;  // ports on cells with metal, in (y, x) order
  CompileCacheSlot cache;

  const CompiledCell* find(Cell c) const;
  CompiledCell* find(Cell c) { return const_cast<CompiledCell*>(std::as_const(*this).find(c)); }
};

// The whole board compiled from scratch: nets numbered by their smallest node in (y, x)
// order, devices in (y, x) order. Keeps no cache.
CompiledBoard compile_board(const Board& board);
// Whether the live state of `previous` carries over to `next`: the same cells with the
// same nets and the same devices (ports do not count).
bool same_circuit(const CompiledBoard& previous, const CompiledBoard& next);

enum class CompileOutcome : uint8_t { UpToDate = 0, FirstCompile = 1, Preserved = 2, Reset = 3 };

// Six high/low flags for drawing one cell.
struct CellLiveState {
  uint8_t metal = 0;
  uint8_t metal_overlay = 0;
  uint8_t silicon = 0;
  uint8_t silicon_overlay = 0;
  uint8_t conducting = 0;
  uint8_t port = 0;
  friend bool operator==(const CellLiveState&, const CellLiveState&) = default;
};

// Whether a port drives its net high at this tick.
bool port_drives(board::PortKind kind, bool initial_state, uint32_t clock_period_ticks, uint64_t tick);

struct ElectricalState {
  std::optional<CompiledBoard> compiled;
  uint64_t compiled_revision = 0;
  std::vector<uint8_t> levels;      // one per net: 1 high, 0 low
  std::vector<uint8_t> conduction;  // one per device: 1 the channel conducts
  uint64_t tick = 0;
  uint64_t live_revision = 0;

  // Reused by every step so that steps do not allocate.
  std::vector<uint8_t> scratch_levels;
  std::vector<uint8_t> scratch_conduction;
  std::vector<uint8_t> scratch_driven;
  // What the event-driven steps of step_once keep between steps (a settle hands over to
  // them), and the settled circuit pieces by form for the settles after a circuit change.
  EvaluationCachesSlot caches;

  // Rebuilds the compiled board when the board's revision moved, keeping the live
  // state when the circuit is unchanged. Costs about the change.
  CompileOutcome ensure_compiled(const Board& board);
  // The same by compiling the whole board again: what ensure_compiled must equal.
  CompileOutcome ensure_compiled_full(const Board& board);

  // Called by the compile once the new board is stored: index_circuit after a compile
  // that changed the circuit (the live state starts over), index_ports after one that
  // changed only port records (the live state carries over).
  void index_circuit();
  void index_ports();

  // One evaluation step from levels/conduction into the scratch buffers: the full pass,
  // which recomputes every net.
  void evaluate_runtime_scratch();
  // One evaluation step installed, recomputing only the groups that can have changed;
  // the same levels, conduction and result as evaluate_runtime_scratch + install_scratch.
  bool evaluate_step();
  // Replaces the live state unless it is equal; reports whether it changed.
  bool set_runtime_state(const std::vector<uint8_t>& new_levels, const std::vector<uint8_t>& new_conduction);
  // set_runtime_state with the scratch results, by swapping buffers.
  bool install_scratch();
  // Recompiles when needed and settles to a fixed point (at most 512 steps) after a
  // circuit change.
  void settle_if_needed(const Board& board);
  // Replaces the live state by the settle from all-low levels and no conduction at the
  // current tick (at most 512 steps), as after a compile that changed the circuit, and
  // advances live_revision when one of its steps changed something.
  void settle_from_all_low();
  // One evaluation step installed, as a simulation tick runs it.
  void step_once();
  // Drops the compiled board and all runtime state (a stopped simulation).
  void reset();

  CellLiveState cell_live_state(Cell c) const;
  void advance_live_revision();
  // Bytes held by the live state, the scratch buffers and the evaluation caches.
  size_t runtime_memory_bytes() const;
};

}  // namespace sim_core::electrical
