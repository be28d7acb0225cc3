// Grid mesh costs on the 1,000,000-cell generated board, running, seen through a camera
// at the widest zoom (6) centred on the board in a 1920 x 1080 viewport: the visible-cell
// list with the background checkerboard, and the content mesh of the whole visible area.
// The content benchmark also counts heap allocations per rebuild into a kept mesh, which
// should be zero once the mesh has its capacity.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "sim_core/board/generate.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/grid/mesh.h"
#include "sim_render/grid/visible_cells.h"

// Every heap allocation of the process passes through here and is counted.
namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto alignment = static_cast<std::size_t>(align);
  const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
  if (void* p = std::aligned_alloc(alignment, rounded)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
// The replacement new above takes its memory from malloc, so free is the matching release;
// the compiler cannot see that pairing through the replaced operators.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using sim_core::cell::Cell;
using sim_core::sim::SimState;
using sim_render::grid::GridMesh;
namespace commands = sim_core::sim::commands;

constexpr float kWidth = 1920.0f;
constexpr float kHeight = 1080.0f;

// The running simulation of the generated board, viewed from its centre; built once.
const SimState& running_board() {
  static const SimState sim = [] {
    SimState s;
    sim_core::board::Board board = sim_core::board::generate_board({1'000'000, false});
    int32_t min_x = std::numeric_limits<int32_t>::max(), max_x = std::numeric_limits<int32_t>::min();
    int32_t min_y = min_x, max_y = max_x;
    for (const auto& entry : board.cells()) {
      min_x = std::min(min_x, entry.cell.x);
      max_x = std::max(max_x, entry.cell.x);
      min_y = std::min(min_y, entry.cell.y);
      max_y = std::max(max_y, entry.cell.y);
    }
    std::vector<sim_core::sim::Command> list;
    list.emplace_back(commands::LoadBoard{std::move(board)});
    list.emplace_back(commands::SetPaused{false});
    sim_core::sim::apply_commands(s, std::move(list));
    // World centre of the board's bounding box (cell x is centred on 2x).
    s.camera.centre = {static_cast<float>(min_x) + static_cast<float>(max_x),
                       static_cast<float>(min_y) + static_cast<float>(max_y)};
    s.camera.zoom = 6.0f;
    return s;
  }();
  return sim;
}

void count_cells(benchmark::State& state, const SimState& sim, const std::vector<Cell>& cells) {
  size_t occupied = 0;
  for (const Cell c : cells) occupied += sim.board.get(c) != nullptr ? 1 : 0;
  state.counters["visible_cells"] = static_cast<double>(cells.size());
  state.counters["occupied_cells"] = static_cast<double>(occupied);
}

// A camera move: the visible-cell list and the background rebuilt into kept lists.
void BM_VisibleCellsAndBackground(benchmark::State& state) {
  const SimState& sim = running_board();
  std::vector<Cell> cells;
  GridMesh background;
  for (auto _ : state) {
    sim_render::grid::visible_cells_into(sim.camera, kWidth, kHeight, cells);
    background.clear();
    sim_render::grid::mesh::build_background_fill(cells, background);
    benchmark::DoNotOptimize(background.data());
  }
  count_cells(state, sim, cells);
  state.counters["vertices"] = static_cast<double>(background.size());
}
BENCHMARK(BM_VisibleCellsAndBackground)->Unit(benchmark::kMillisecond);

// A live-state change: the content of every visible cell rebuilt into the kept mesh.
void BM_ContentRebuild(benchmark::State& state) {
  const SimState& sim = running_board();
  const std::vector<Cell> cells = sim_render::grid::visible_cells(sim.camera, kWidth, kHeight);
  GridMesh content;
  sim_render::grid::mesh::build_cell_content_fill(cells, sim, content);  // reaches its capacity
  const uint64_t allocations_before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    content.clear();
    sim_render::grid::mesh::build_cell_content_fill(cells, sim, content);
    benchmark::DoNotOptimize(content.data());
  }
  const uint64_t allocations = g_allocations.load(std::memory_order_relaxed) - allocations_before;
  count_cells(state, sim, cells);
  state.counters["vertices"] = static_cast<double>(content.size());
  state.counters["allocs_per_rebuild"] =
      static_cast<double>(allocations) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_ContentRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
