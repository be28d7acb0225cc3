// Simulation costs on generated boards of 100,000 and 1,000,000 cells (and 10,000,000 for
// the costs that must follow the change), with and without ring oscillators: a full
// compile, indexing it for event-driven steps, one evaluation step (the full pass, and the
// event-driven step on the board as generated, with its clocks slowed and with its clocks
// at the fastest periods), re-indexing the ports after a click, a settle from all-low
// (with its compile, its steps alone both ways, and put together from settled circuit
// pieces with and without known forms), one simulation tick, one recorded one-cell edit
// applied through apply_commands on a running board, the compile part of a one-cell edit
// and of an input switch, undo and redo (with and without the recompile), a board file
// named by KELVARI_BENCH_BOARD ticking with an input switched every second tick, the
// memory per cell of the board, its compiled form and the live state, the resident
// memory of a history of 1,000 edits, and opening a board file of 1,000,000 and
// 10,000,000 cells up to its settled simulation state (time and highest memory).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "allocation_counter.h"
#include "electrical/evaluation_caches.h"
#include "sim_core/board/board_diff.h"
#include "sim_core/board/generate.h"
#include "sim_core/board/json.h"
#include "sim_core/electrical/electrical.h"
#include "sim_core/sim/sim_state.h"

namespace {

using namespace sim_core::board;
using sim_core::cell::Cell;
using sim_core::electrical::CompiledBoard;
using sim_core::electrical::ElectricalState;
using sim_core::sim::SimState;
namespace commands = sim_core::sim::commands;

// Boards are generated once per size and kind and shared by every benchmark.
const Board& generated(int64_t cells, bool oscillators) {
  static std::map<std::pair<int64_t, bool>, Board> boards;
  const auto key = std::make_pair(cells, oscillators);
  auto found = boards.find(key);
  if (found == boards.end()) {
    found = boards.emplace(key, generate_board({static_cast<size_t>(cells), oscillators})).first;
  }
  return found->second;
}

const Board& board_for(const benchmark::State& state) { return generated(state.range(0), state.range(1) != 0); }

void count_cells(benchmark::State& state, const Board& board) {
  const auto cells = static_cast<double>(board.size());
  state.counters["cells"] = cells;
  state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}

// Steps a settle from all-low takes on this board (512 when it never settles).
int settle_steps(const Board& board) {
  ElectricalState electrical;
  electrical.ensure_compiled(board);
  int steps = 0;
  while (steps < 512) {
    electrical.evaluate_runtime_scratch();
    if (!electrical.install_scratch()) break;
    ++steps;
  }
  return steps;
}

void BM_FullCompile(benchmark::State& state) {
  const Board& board = board_for(state);
  std::optional<ElectricalState> electrical;
  for (auto _ : state) {
    state.PauseTiming();
    electrical.emplace();
    state.ResumeTiming();
    const auto outcome = electrical->ensure_compiled(board);
    benchmark::DoNotOptimize(outcome);
    state.PauseTiming();
    electrical.reset();
    state.ResumeTiming();
  }
  count_cells(state, board);
}

SimState running_sim(const Board& board) {
  SimState sim;
  std::vector<sim_core::sim::Command> start;
  start.emplace_back(commands::LoadBoard{board});
  start.emplace_back(commands::SetPaused{false});
  sim_core::sim::apply_commands(sim, std::move(start));
  return sim;
}

// One step as the tick runs it: evaluate into the scratch buffers, then install.
void BM_EvaluationStep(benchmark::State& state) {
  const Board& board = board_for(state);
  ElectricalState electrical;
  electrical.settle_if_needed(board);
  for (auto _ : state) {
    electrical.evaluate_runtime_scratch();
    const bool changed = electrical.install_scratch();
    benchmark::DoNotOptimize(changed);
  }
  count_cells(state, board);
  state.counters["nets"] = electrical.compiled->net_count;
  state.counters["devices"] = static_cast<double>(electrical.compiled->devices.size());
}

// Share of nets whose level changes per step over the next `steps` ticks, and the
// largest share seen in one step.
std::pair<double, double> changed_net_shares(ElectricalState& electrical, int steps) {
  const double nets = electrical.compiled->net_count;
  double total = 0;
  double most = 0;
  for (int i = 0; i < steps; ++i) {
    const std::vector<uint8_t> before = electrical.levels;
    electrical.step_once();
    ++electrical.tick;
    double changed = 0;
    for (size_t n = 0; n < before.size(); ++n) changed += before[n] != electrical.levels[n] ? 1 : 0;
    total += changed / nets;
    most = std::max(most, changed / nets);
  }
  return {total / steps, most};
}

// Steps as the simulation tick runs them (step_once, which recomputes only what can have
// switched), ticking on so that the clocks cross their period boundaries as they do in
// the simulation. Reports the share of nets that change per step and the allocations
// made while timing.
void run_event_steps(benchmark::State& state, SimState& sim) {
  ElectricalState& electrical = sim.electrical;
  // Work lists grow to their size over the first steps; after that nothing allocates.
  for (int i = 0; i < 2048; ++i) {
    electrical.step_once();
    ++electrical.tick;
  }
  const uint64_t allocations = bench::allocation_count();
  for (auto _ : state) {
    electrical.step_once();
    ++electrical.tick;
  }
  state.counters["allocations"] = static_cast<double>(bench::allocation_count() - allocations);
  const auto [mean, most] = changed_net_shares(electrical, 1024);
  state.counters["changed_nets_%"] = 100 * mean;
  state.counters["max_changed_nets_%"] = 100 * most;
  count_cells(state, sim.board);
}

// On the settled running board as generated: its clocks (periods 4 to 32) keep a few
// percent of the nets switching.
void BM_EventStep(benchmark::State& state) {
  SimState sim = running_sim(board_for(state));
  run_event_steps(state, sim);
}

// Sets every clock of the running board, by a click-like unrecorded edit, to the period
// `period_of` gives the clock's number.
template <typename PeriodOf>
void set_clock_periods(SimState& sim, PeriodOf period_of) {
  commands::ApplyEditsUnrecorded periods;
  uint32_t clocks = 0;
  for (const auto& entry : sim.board.cells()) {
    if (!entry.value.port || entry.value.port->kind != PortKind::Clock) continue;
    Port port = *entry.value.port;
    port.clock_period_ticks = period_of(clocks++);
    periods.edits.emplace_back(edits::SetPort{entry.cell, port});
  }
  std::vector<sim_core::sim::Command> list;
  list.emplace_back(std::move(periods));
  sim_core::sim::apply_commands(sim, std::move(list));
}

// On the settled running board with every clock slowed to a period of 64 to 127 ticks
// spread over the clocks so that their edges rarely coincide: each step switches a few
// chains and leaves the rest of the board alone.
void BM_QuietEventStep(benchmark::State& state) {
  SimState sim = running_sim(board_for(state));
  set_clock_periods(sim, [](uint32_t clock) { return 64 + (clock * 37) % 64; });
  run_event_steps(state, sim);
}

// On the settled running board with every clock at a period of 1 or 2 ticks: most of
// the board switches at every step, where the full pass is the cheaper way (compare
// BM_EvaluationStep).
void BM_BusyEventStep(benchmark::State& state) {
  SimState sim = running_sim(board_for(state));
  set_clock_periods(sim, [](uint32_t clock) { return 1 + clock % 2; });
  run_event_steps(state, sim);
}

// Compile and settle of a board never run before.
void BM_SettleFromAllLow(benchmark::State& state) {
  const Board& board = board_for(state);
  std::optional<ElectricalState> electrical;
  for (auto _ : state) {
    state.PauseTiming();
    electrical.emplace();
    state.ResumeTiming();
    electrical->settle_if_needed(board);
    state.PauseTiming();
    electrical.reset();
    state.ResumeTiming();
  }
  count_cells(state, board);
  state.counters["steps"] = settle_steps(board);
}

// What a compile that changed the circuit adds for the event-driven steps: indexing
// every net's channels and gated devices and every port.
void BM_IndexCircuit(benchmark::State& state) {
  const Board& board = board_for(state);
  ElectricalState electrical;
  electrical.ensure_compiled(board);
  for (auto _ : state) electrical.index_circuit();
  count_cells(state, board);
}

// What a compile that changed only port records adds for the event-driven steps:
// re-indexing the ports of the settled board and marking the nets whose drive changed
// (here one input port switched, as a click does).
void BM_IndexPorts(benchmark::State& state) {
  const Board& board = board_for(state);
  ElectricalState electrical;
  electrical.settle_if_needed(board);
  electrical.step_once();  // the event state takes over from the settle
  auto& ports = electrical.compiled->ports;
  const auto input = std::find_if(ports.begin(), ports.end(), [](const auto& p) { return p.kind == PortKind::Input; });
  if (input == ports.end()) {
    state.SkipWithError("no input port");
    return;
  }
  for (auto _ : state) {
    input->initial_state = !input->initial_state;
    electrical.index_ports();
  }
  count_cells(state, board);
  state.counters["ports"] = static_cast<double>(ports.size());
}

// A settle after a Reset run as steps over the whole board, without the compile: from
// all-low levels and no conduction to a fixed point or 512 steps, each step event-driven
// or, with `full_pass`, the full pass (evaluate_runtime_scratch + install_scratch). The
// settle itself puts the same result together from circuit pieces (BM_SettlePieces*).
void settle_from_reset(benchmark::State& state, bool full_pass) {
  const Board& board = board_for(state);
  ElectricalState electrical;
  electrical.ensure_compiled(board);
  const std::vector<uint8_t> low_levels(electrical.compiled->net_count, 0);
  const std::vector<uint8_t> no_conduction(electrical.compiled->devices.size(), 0);
  int steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    electrical.set_runtime_state(low_levels, no_conduction);
    state.ResumeTiming();
    steps = 0;
    while (steps < 512) {
      bool changed = false;
      if (full_pass) {
        electrical.evaluate_runtime_scratch();
        changed = electrical.install_scratch();
      } else {
        changed = electrical.evaluate_step();
      }
      if (!changed) break;
      ++steps;
    }
  }
  count_cells(state, board);
  state.counters["steps"] = steps;
}

void BM_SettleFromReset(benchmark::State& state) { settle_from_reset(state, false); }
void BM_SettleFromResetFullPass(benchmark::State& state) { settle_from_reset(state, true); }

// The settle that follows a compile which changed the circuit, without the compile: the
// circuit split into its pieces, each piece's form looked up and the results written.
// `warm`: the forms are known from an earlier settle, as after a one-cell edit (which
// changes one piece at most); otherwise every distinct form is stepped, as after the
// first compile. Reports the pieces, how many were stepped and the forms kept.
void settle_pieces(benchmark::State& state, bool warm) {
  const Board& board = board_for(state);
  ElectricalState electrical;
  electrical.ensure_compiled(board);
  electrical.settle_from_all_low();
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      electrical.caches.get().settle_cache.clear();
      state.ResumeTiming();
    }
    electrical.settle_from_all_low();
  }
  const auto counts = electrical.caches.get().settle_cache.last_counts();
  count_cells(state, board);
  state.counters["pieces"] = counts.pieces;
  state.counters["stepped_pieces"] = counts.settled_pieces;
  state.counters["forms"] = static_cast<double>(electrical.caches.get().settle_cache.form_count());
}

void BM_SettlePiecesWarm(benchmark::State& state) { settle_pieces(state, true); }
void BM_SettlePiecesCold(benchmark::State& state) { settle_pieces(state, false); }

void BM_SimTick(benchmark::State& state) {
  const Board& board = board_for(state);
  SimState sim = running_sim(board);
  for (auto _ : state) sim.tick();
  count_cells(state, board);
}

// A cell to the side of every generated circuit: a metal dot there joins nothing.
constexpr Cell kHarmlessCell{-100, -100};

// One recorded batch per iteration, alternating between painting a lone metal dot and
// erasing it, so every iteration changes the board: two whole-board copies, a
// recompile that finds a new circuit, and a settle from all-low.
void BM_ApplyOneCellEdit(benchmark::State& state) {
  const Board& board = board_for(state);
  SimState sim = running_sim(board);
  const BoardEdit paint = edits::PaintMetalTrace{{TraceStep{kHarmlessCell, 0}}};
  const BoardEdit erase = edits::EraseLayer{kHarmlessCell, EraseTarget::Metal, 0};
  // The first structural change after a full compile builds the compile tiles once.
  for (const BoardEdit& edit : {paint, erase}) {
    std::vector<sim_core::sim::Command> warm;
    warm.emplace_back(commands::ApplyEdits{{edit}});
    sim_core::sim::apply_commands(sim, std::move(warm));
  }
  sim.undo_stack.clear();
  bool painted = false;
  for (auto _ : state) {
    commands::ApplyEdits batch;
    batch.edits.push_back(painted ? erase : paint);
    std::vector<sim_core::sim::Command> list;
    list.emplace_back(std::move(batch));
    sim_core::sim::apply_commands(sim, std::move(list));
    painted = !painted;
    state.PauseTiming();
    if (sim.undo_stack.size() != 1) state.SkipWithError("the edit was not applied");
    sim.undo_stack.clear();
    state.ResumeTiming();
  }
  count_cells(state, board);
}

// Some input port of the board, with its record.
std::optional<std::pair<Cell, Port>> first_input_port(const Board& board) {
  for (const auto& entry : board.cells()) {
    if (entry.value.port && entry.value.port->kind == PortKind::Input)
      return std::make_pair(entry.cell, *entry.value.port);
  }
  return std::nullopt;
}

// The same with an edit that keeps the circuit (an input port switched, as a recorded
// batch): copies and recompile only, the live state carries over.
void BM_ApplyPortSwitch(benchmark::State& state) {
  const Board& board = board_for(state);
  SimState sim = running_sim(board);
  std::optional<std::pair<Cell, Port>> input = first_input_port(board);
  if (!input) {
    state.SkipWithError("no input port");
    return;
  }
  for (auto _ : state) {
    input->second.initial_state = !input->second.initial_state;
    commands::ApplyEdits batch;
    batch.edits.emplace_back(edits::SetPort{input->first, input->second});
    std::vector<sim_core::sim::Command> list;
    list.emplace_back(std::move(batch));
    sim_core::sim::apply_commands(sim, std::move(list));
    state.PauseTiming();
    if (sim.undo_stack.size() != 1) state.SkipWithError("the edit was not applied");
    sim.undo_stack.clear();
    state.ResumeTiming();
  }
  count_cells(state, board);
}

// What a recompile spends in the board's own operations: finding the changed cells and
// keeping a copy of the board. Reported beside the compile benchmarks, which include
// it, so that the compile's own part can be told apart.
double board_part_seconds(const Board& before, const Board& after) {
  const auto start = std::chrono::steady_clock::now();
  const auto changed = sim_core::board::changed_cells(before, after);
  benchmark::DoNotOptimize(changed.data());
  Board kept = after;
  benchmark::DoNotOptimize(kept.size());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The compile part of a one-cell edit: ensure_compiled on the running board after a
// lone metal dot is painted or erased (the board edit itself is not timed). The first
// structural change builds the compile tiles, so it happens before timing starts.
void BM_CompileAfterOneCellEdit(benchmark::State& state) {
  const Board& board = board_for(state);
  SimState sim = running_sim(board);
  Board painted = sim.board;
  if (!painted.paint_metal_trace(TraceStep{kHarmlessCell, 0})) state.SkipWithError("paint refused");
  Board erased = painted;
  if (!erased.erase_layer(kHarmlessCell, EraseTarget::Metal, 0)) state.SkipWithError("erase refused");
  uint64_t revision = sim.board.revision();
  bool paint = true;
  auto next_board = [&]() -> const Board& {
    Board& next = paint ? painted : erased;
    paint = !paint;
    next.set_revision(++revision);
    return next;
  };
  sim.electrical.ensure_compiled(next_board());
  double board_seconds = 0;
  for (auto _ : state) {
    const auto outcome = sim.electrical.ensure_compiled(next_board());
    benchmark::DoNotOptimize(outcome);
    state.PauseTiming();
    board_seconds += board_part_seconds(painted, erased);
    state.ResumeTiming();
  }
  count_cells(state, board);
  state.counters["board_part_ms"] = board_seconds * 1e3 / static_cast<double>(state.iterations());
}

// The compile part of an input switch: the port record is patched in place.
void BM_CompileAfterPortSwitch(benchmark::State& state) {
  const Board& board = board_for(state);
  SimState sim = running_sim(board);
  std::optional<std::pair<Cell, Port>> input = first_input_port(board);
  if (!input) {
    state.SkipWithError("no input port");
    return;
  }
  Board on = sim.board;
  input->second.initial_state = !input->second.initial_state;
  if (!on.set_port(input->first, input->second)) state.SkipWithError("port refused");
  Board off = sim.board;
  uint64_t revision = sim.board.revision();
  bool switch_on = true;
  double board_seconds = 0;
  for (auto _ : state) {
    Board& next = switch_on ? on : off;
    switch_on = !switch_on;
    next.set_revision(++revision);
    const auto outcome = sim.electrical.ensure_compiled(next);
    benchmark::DoNotOptimize(outcome);
    state.PauseTiming();
    board_seconds += board_part_seconds(on, off);
    state.ResumeTiming();
  }
  count_cells(state, board);
  state.counters["board_part_ms"] = board_seconds * 1e3 / static_cast<double>(state.iterations());
}

// The sim state of a loaded board that is not running: commands change the board and
// its history only, with no compile or settle.
SimState stopped_sim(const Board& board) {
  SimState sim;
  std::vector<sim_core::sim::Command> start;
  start.emplace_back(commands::LoadBoard{board});
  sim_core::sim::apply_commands(sim, std::move(start));
  return sim;
}

void apply_one(SimState& sim, sim_core::sim::Command command) {
  std::vector<sim_core::sim::Command> list;
  list.emplace_back(std::move(command));
  sim_core::sim::apply_commands(sim, std::move(list));
}

// `count` distinct empty cells spread evenly over the board's bounding box.
std::vector<Cell> spread_empty_cells(const Board& board, size_t count) {
  int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
  for (const auto& entry : board.cells()) {
    min_x = std::min(min_x, entry.cell.x);
    max_x = std::max(max_x, entry.cell.x);
    min_y = std::min(min_y, entry.cell.y);
    max_y = std::max(max_y, entry.cell.y);
  }
  const auto side = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  std::vector<Cell> cells;
  std::set<std::pair<int32_t, int32_t>> chosen;
  for (int64_t row = 0; row < side && cells.size() < count; ++row) {
    for (int64_t column = 0; column < side && cells.size() < count; ++column) {
      Cell c{static_cast<int32_t>(min_x + (max_x - min_x) * (2 * column + 1) / (2 * side)),
             static_cast<int32_t>(min_y + (max_y - min_y) * (2 * row + 1) / (2 * side))};
      while (board.get(c) != nullptr || chosen.contains({c.x, c.y})) ++c.x;
      chosen.insert({c.x, c.y});
      cells.push_back(c);
    }
  }
  return cells;
}

// The board's side of a recorded one-cell edit (the batch applied to a copy, the
// comparison, the history push) with the simulation stopped, so nothing is compiled:
// alternately a metal dot painted on an empty cell in the middle of the board and
// erased. The history is emptied every 256 edits, outside the timing.
void BM_RecordOneCellEditBoardSide(benchmark::State& state) {
  const Board& board = board_for(state);
  SimState sim = stopped_sim(board);
  const Cell dot = spread_empty_cells(board, 1).front();
  const BoardEdit paint = edits::PaintMetalTrace{{TraceStep{dot, 0}}};
  const BoardEdit erase = edits::EraseLayer{dot, EraseTarget::Metal, 0};
  bool painted = false;
  for (auto _ : state) {
    apply_one(sim, commands::ApplyEdits{{painted ? erase : paint}});
    painted = !painted;
    if (sim.undo_stack.size() == 256) {
      state.PauseTiming();
      sim.undo_stack.clear();
      state.ResumeTiming();
    }
  }
  if (sim.undo_stack.size() != state.iterations() % 256) state.SkipWithError("an edit was not recorded");
  count_cells(state, board);
}

// The board's side of undoing and redoing that edit with the simulation stopped: what
// history costs without the recompile that follows on a running board.
void BM_UndoRedoBoardSide(benchmark::State& state) {
  const Board& board = board_for(state);
  SimState sim = stopped_sim(board);
  const Cell dot = spread_empty_cells(board, 1).front();
  apply_one(sim, commands::ApplyEdits{{edits::PaintMetalTrace{{TraceStep{dot, 0}}}}});
  for (auto _ : state) {
    apply_one(sim, commands::Undo{});
    apply_one(sim, commands::Redo{});
  }
  if (sim.undo_stack.size() != 1 || sim.board.get(dot) == nullptr) state.SkipWithError("history lost");
  count_cells(state, board);
}

// Undo then redo of a one-cell edit on the running board, each settled as the frame
// loop does (two recompiles per iteration).
void BM_UndoRedoOneCellEdit(benchmark::State& state) {
  const Board& board = board_for(state);
  SimState sim = running_sim(board);
  const Cell dot = spread_empty_cells(board, 1).front();
  apply_one(sim, commands::ApplyEdits{{edits::PaintMetalTrace{{TraceStep{dot, 0}}}}});
  for (auto _ : state) {
    apply_one(sim, commands::Undo{});
    apply_one(sim, commands::Redo{});
  }
  count_cells(state, board);
}

// A board file named by KELVARI_BENCH_BOARD (e.g. a layout of ISCAS c6288 from
// kelvari-cli layout), running, with its first input switched every second tick as a
// busy test bench does: each iteration is one tick, stepped as the simulation steps it
// or, with `full_pass`, by the full pass alone. Skipped without the variable.
void board_file_toggling_input(benchmark::State& state, bool full_pass) {
  const char* path = std::getenv("KELVARI_BENCH_BOARD");
  if (path == nullptr) {
    state.SkipWithError("KELVARI_BENCH_BOARD is not set");
    return;
  }
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto board = from_json(text);
  if (!board) {
    state.SkipWithError(board.error().message().c_str());
    return;
  }
  SimState sim = running_sim(*board);
  std::optional<std::pair<Cell, Port>> input = first_input_port(sim.board);
  if (!input) {
    state.SkipWithError("no input port");
    return;
  }
  uint64_t tick = 0;
  for (auto _ : state) {
    if (tick++ % 2 == 0) {
      input->second.initial_state = !input->second.initial_state;
      apply_one(sim, commands::ApplyEditsUnrecorded{{edits::SetPort{input->first, input->second}}});
    }
    if (full_pass) {
      sim.electrical.ensure_compiled(sim.board);
      sim.electrical.evaluate_runtime_scratch();
      sim.electrical.install_scratch();
      ++sim.electrical.tick;
    } else {
      sim.tick();
    }
  }
  const auto transistors = static_cast<double>(sim.electrical.compiled->devices.size());
  state.counters["transistors"] = transistors;
  state.counters["ns_per_transistor"] =
      benchmark::Counter(transistors, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  count_cells(state, sim.board);
}

void BM_BoardFileTogglingInput(benchmark::State& state) { board_file_toggling_input(state, false); }
void BM_BoardFileTogglingInputFullPass(benchmark::State& state) { board_file_toggling_input(state, true); }

template <typename T, typename A>
size_t capacity_bytes(const std::vector<T, A>& v) {
  return v.capacity() * sizeof(T);
}

size_t compiled_bytes(const CompiledBoard& compiled) {
  size_t bytes = sizeof(CompiledBoard) + capacity_bytes(compiled.devices) + capacity_bytes(compiled.cells) +
                 capacity_bytes(compiled.ports);
  for (const auto& port : compiled.ports) {
    if (port.label.capacity() > 15) bytes += port.label.capacity() + 1;  // beyond the inline buffer
  }
  return bytes;
}

size_t resident_bytes() {
  long pages_total = 0;
  long pages_resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  const int read = std::fscanf(statm, "%ld %ld", &pages_total, &pages_resident);
  std::fclose(statm);
  return read == 2 ? static_cast<size_t>(pages_resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Memory of a settled board: estimated from the capacities of every array (board,
// compiled board, live state and scratch), and measured as the growth of resident
// memory while a board is generated, compiled and settled. Not a timing.
void BM_MemoryPerCell(benchmark::State& state) {
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = resident_bytes();
    Board board = generate_board({static_cast<size_t>(state.range(0)), state.range(1) != 0});
    const size_t after_board = resident_bytes();
    ElectricalState electrical;
    electrical.settle_if_needed(board);
    const size_t after_settle = resident_bytes();

    const double cells = static_cast<double>(board.size());
    const double board_estimate = static_cast<double>(board.memory_bytes());
    const double compiled_estimate = static_cast<double>(compiled_bytes(*electrical.compiled));
    const double runtime_estimate = static_cast<double>(electrical.runtime_memory_bytes());
    state.counters["cells"] = cells;
    state.counters["board_B/cell"] = board_estimate / cells;
    state.counters["compiled_B/cell"] = compiled_estimate / cells;
    state.counters["runtime_B/cell"] = runtime_estimate / cells;
    state.counters["total_B/cell"] = (board_estimate + compiled_estimate + runtime_estimate) / cells;
    state.counters["rss_board_B/cell"] = (static_cast<double>(after_board) - static_cast<double>(before)) / cells;
    state.counters["rss_total_B/cell"] = (static_cast<double>(after_settle) - static_cast<double>(before)) / cells;
  }
}

// Resident memory that 1,000 recorded one-cell edits add to a board in the history, the
// simulation stopped: each paints a metal dot on a different empty cell spread over the
// board, so every edit copies its own tile. Measured after returning freed memory to the
// system, beside the estimate of what the history entries hold apart from each other.
void BM_HistoryOf1000Edits(benchmark::State& state) {
  constexpr size_t kEdits = 1000;
  for (auto _ : state) {
    SimState sim = stopped_sim(generate_board({static_cast<size_t>(state.range(0)), state.range(1) != 0}));
    const std::vector<Cell> cells = spread_empty_cells(sim.board, kEdits);
    malloc_trim(0);
    const size_t before = resident_bytes();
    for (Cell c : cells) apply_one(sim, commands::ApplyEdits{{edits::PaintMetalTrace{{TraceStep{c, 0}}}}});
    malloc_trim(0);
    const size_t after = resident_bytes();
    if (sim.undo_stack.size() != kEdits) state.SkipWithError("an edit was not recorded");
    size_t own_bytes = 0;
    for (size_t i = 0; i < sim.undo_stack.size(); ++i) {
      const Board& next = i + 1 < sim.undo_stack.size() ? sim.undo_stack[i + 1].board : sim.board;
      own_bytes += sim.undo_stack[i].board.memory_bytes_beyond(next);
    }
    state.counters["edits"] = static_cast<double>(kEdits);
    state.counters["rss_added_MB"] = (static_cast<double>(after) - static_cast<double>(before)) / 1e6;
    state.counters["history_own_MB"] = static_cast<double>(own_bytes) / 1e6;
    state.counters["board_MB"] = static_cast<double>(sim.board.memory_bytes()) / 1e6;
  }
}

// Resident memory at its highest since reset_peak_resident (VmHWM), in bytes.
size_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      size_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

void reset_peak_resident() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
}

// Opening a board file as the window does, from the file to the compiled and settled
// simulation state: the file read whole, from_json, LoadBoard and the start of the run.
// The board is generated and written to `sim-bench-load.json` in the working directory
// first (and removed after). Reports the time of each part and the highest resident
// memory the load added, measured from the state before the file was read.
void BM_LoadBoardFile(benchmark::State& state) {
  const char* path = "sim-bench-load.json";
  {
    const std::string text = to_json(generate_board({static_cast<size_t>(state.range(0)), state.range(1) != 0}));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
      state.SkipWithError("cannot write sim-bench-load.json");
      return;
    }
  }
  double read_s = 0, parse_s = 0, settle_s = 0, peak_added = 0, file_bytes = 0, cells = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = resident_bytes();
    reset_peak_resident();
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    {
      std::ifstream file(path, std::ios::binary | std::ios::ate);
      text.resize(static_cast<size_t>(file.tellg()));
      file.seekg(0);
      file.read(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const auto read = std::chrono::steady_clock::now();
    auto board = from_json(text);
    const auto parsed = std::chrono::steady_clock::now();
    if (!board) {
      state.SkipWithError(board.error().message().c_str());
      break;
    }
    file_bytes = static_cast<double>(text.size());
    text = std::string();
    SimState sim = running_sim(*board);
    board = Board{};
    const auto settled = std::chrono::steady_clock::now();
    cells = static_cast<double>(sim.board.size());
    read_s += std::chrono::duration<double>(read - start).count();
    parse_s += std::chrono::duration<double>(parsed - read).count();
    settle_s += std::chrono::duration<double>(settled - parsed).count();
    peak_added = std::max(peak_added, static_cast<double>(peak_resident_bytes()) - static_cast<double>(before));
    if (sim.electrical.compiled->net_count == 0) state.SkipWithError("nothing compiled");
  }
  std::remove(path);
  const double n = static_cast<double>(state.iterations());
  state.counters["cells"] = cells;
  state.counters["file_MB"] = file_bytes / 1e6;
  state.counters["read_ms"] = read_s * 1e3 / n;
  state.counters["from_json_ms"] = parse_s * 1e3 / n;
  state.counters["load_and_settle_ms"] = settle_s * 1e3 / n;
  state.counters["peak_added_MB"] = peak_added / 1e6;
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t cells : {100'000, 1'000'000}) {
    for (int64_t oscillators : {0, 1}) b->Args({cells, oscillators});
  }
  b->ArgNames({"cells", "oscillators"});
}

// The costs that must follow the change rather than the board, also at 10,000,000 cells.
void sizes_to_10m(benchmark::internal::Benchmark* b) {
  sizes(b);
  b->Args({10'000'000, 0});
}

}  // namespace

// Memory first, before other benchmarks leave freed memory behind for it to reuse.
BENCHMARK(BM_MemoryPerCell)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryOf1000Edits)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBoardFile)
    ->Args({1'000'000, 0})
    ->Args({10'000'000, 0})
    ->ArgNames({"cells", "oscillators"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCompile)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluationStep)->Apply(sizes_to_10m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventStep)->Apply(sizes_to_10m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuietEventStep)
    ->Args({100'000, 0})
    ->Args({1'000'000, 0})
    ->Args({10'000'000, 0})
    ->ArgNames({"cells", "oscillators"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyEventStep)->Apply(sizes_to_10m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardFileTogglingInput)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardFileTogglingInputFullPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexCircuit)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexPorts)->Apply(sizes_to_10m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleFromAllLow)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleFromReset)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleFromResetFullPass)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettlePiecesWarm)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettlePiecesCold)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimTick)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyOneCellEdit)->Apply(sizes_to_10m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyPortSwitch)->Apply(sizes_to_10m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileAfterOneCellEdit)->Apply(sizes_to_10m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileAfterPortSwitch)->Apply(sizes_to_10m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordOneCellEditBoardSide)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoBoardSide)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoOneCellEdit)->Apply(sizes_to_10m)->Unit(benchmark::kMillisecond);
