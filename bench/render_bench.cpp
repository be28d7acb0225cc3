// Grid mesh costs on the 1,000,000-cell generated board, running, seen through a camera
// at the widest zoom (6) centred on the board in a 1920 x 1080 viewport: the visible-cell
// list with the background checkerboard, and the content mesh of the whole visible area.
// The content benchmark also counts heap allocations per rebuild into a kept mesh, which
// should be zero once the mesh has its capacity. Also: the floating preview of a pasted
// 10,000-cell block, rebuilt on every pointer move. And the overview picture of the
// whole board fitted to the viewport, at 1,000,000 and 10,000,000 cells, rebuilt as a
// live-level change rebuilds it: its cost follows the window's squares, not the board.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "allocation_counter.h"
#include "running_board.h"
#include "sim_core/board/generate.h"
#include "sim_core/camera/camera.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/grid/mesh.h"
#include "sim_render/grid/overview.h"
#include "sim_render/grid/selection.h"
#include "sim_render/grid/visible_cells.h"

namespace {

using sim_core::cell::Cell;
using sim_core::sim::SimState;
using sim_render::grid::GridMesh;
namespace commands = sim_core::sim::commands;

constexpr float kWidth = 1920.0f;
constexpr float kHeight = 1080.0f;

// The running simulation of the generated board, viewed from its centre; built once.
const SimState& running_board() {
  static const SimState sim = bench::running_generated_board(1'000'000);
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
  const uint64_t allocations_before = bench::allocation_count();
  for (auto _ : state) {
    content.clear();
    sim_render::grid::mesh::build_cell_content_fill(cells, sim, content);
    benchmark::DoNotOptimize(content.data());
  }
  const uint64_t allocations = bench::allocation_count() - allocations_before;
  count_cells(state, sim, cells);
  state.counters["vertices"] = static_cast<double>(content.size());
  state.counters["allocs_per_rebuild"] =
      static_cast<double>(allocations) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_ContentRebuild)->Unit(benchmark::kMillisecond);

// A live-level change with the whole board fitted: the overview picture rebuilt.
void BM_OverviewFitted(benchmark::State& state) {
  static const SimState small = bench::running_generated_board(1'000'000);
  const SimState* sim = &small;
  std::optional<SimState> large;
  if (state.range(0) > 1'000'000) {
    large = bench::running_generated_board(static_cast<size_t>(state.range(0)));
    sim = &*large;
  }
  const auto extent = sim->board.cells().occupied_extent();
  const sim_core::camera::FitView fit =
      sim_core::camera::fit_view({extent->min.x, extent->min.y, extent->max.x, extent->max.y}, kWidth, kHeight);
  sim_core::camera::Camera camera;
  camera.centre = fit.centre;
  camera.zoom = fit.zoom;
  GridMesh picture;
  for (auto _ : state) {
    picture.clear();
    sim_render::grid::overview::build_overview_fill(*sim, extent, camera, kWidth, kHeight, picture);
    benchmark::DoNotOptimize(picture.data());
  }
  state.counters["zoom"] = fit.zoom;
  state.counters["square_cells"] = sim_render::grid::overview::unit_cells(fit.zoom);
  state.counters["vertices"] = static_cast<double>(picture.size());
}
BENCHMARK(BM_OverviewFitted)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The floating preview of a 10,000-cell block (a generated board never run) as each
// pointer move redraws it over the running board: the block's content lifted to the
// pointer and the selection tint.
void BM_FloatingPreview10kCells(benchmark::State& state) {
  const SimState& sim = running_board();
  static const SimState block = [] {
    SimState s;
    s.board = sim_core::board::generate_board({10'000, false});
    return s;
  }();
  std::vector<Cell> cells;
  for (const auto& entry : block.board.cells()) cells.push_back(entry.cell);
  sim_render::grid::SelectionView view;
  view.cells = cells;
  view.floating = &block;
  GridMesh mesh;
  int32_t step = 0;
  for (auto _ : state) {
    view.dx = ++step % 64;
    mesh.clear();
    sim_render::grid::selection::build_selection_fill(view, sim, mesh);
    benchmark::DoNotOptimize(mesh.data());
  }
  state.counters["block_cells"] = static_cast<double>(cells.size());
  state.counters["vertices"] = static_cast<double>(mesh.size());
}
BENCHMARK(BM_FloatingPreview10kCells)->Unit(benchmark::kMillisecond);

}  // namespace
