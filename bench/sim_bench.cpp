// Simulation costs on generated boards of 100,000 and 1,000,000 cells, with and without
// ring oscillators: a full compile, one evaluation step, a settle from all-low, one
// simulation tick, one recorded one-cell edit applied through apply_commands on a
// running board, undo and redo (with and without the recompile), the memory per cell of
// the board, its compiled form and the live state, and the resident memory of a history
// of 1,000 edits.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "sim_core/board/generate.h"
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

SimState running_sim(const Board& board) {
  SimState sim;
  std::vector<sim_core::sim::Command> start;
  start.emplace_back(commands::LoadBoard{board});
  start.emplace_back(commands::SetPaused{false});
  sim_core::sim::apply_commands(sim, std::move(start));
  return sim;
}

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

// The same with an edit that keeps the circuit (an input port switched, as a recorded
// batch): copies and recompile only, the live state carries over.
void BM_ApplyPortSwitch(benchmark::State& state) {
  const Board& board = board_for(state);
  SimState sim = running_sim(board);
  std::optional<std::pair<Cell, Port>> input;
  for (const auto& entry : board.cells()) {
    if (entry.value.port && entry.value.port->kind == PortKind::Input) {
      input.emplace(entry.cell, *entry.value.port);
      break;
    }
  }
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

size_t runtime_bytes(const ElectricalState& e) {
  return capacity_bytes(e.levels) + capacity_bytes(e.conduction) + capacity_bytes(e.scratch_levels) +
         capacity_bytes(e.scratch_conduction) + capacity_bytes(e.scratch_driven) +
         size_t{e.scratch_union_find.size()} * sizeof(uint32_t);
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
    const double runtime_estimate = static_cast<double>(runtime_bytes(electrical));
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

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t cells : {100'000, 1'000'000}) {
    for (int64_t oscillators : {0, 1}) b->Args({cells, oscillators});
  }
  b->ArgNames({"cells", "oscillators"});
}

}  // namespace

// Memory first, before other benchmarks leave freed memory behind for it to reuse.
BENCHMARK(BM_MemoryPerCell)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryOf1000Edits)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCompile)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluationStep)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleFromAllLow)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimTick)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyOneCellEdit)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyPortSwitch)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordOneCellEditBoardSide)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoBoardSide)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoOneCellEdit)->Apply(sizes)->Unit(benchmark::kMillisecond);
