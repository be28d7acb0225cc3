// Editor input costs on generated boards: one pointer move of a 200-cell stroke on the
// 1,000,000-cell board (path update, traces, edit batch and full revalidation, as every
// cursor movement runs it), the same for one finger's Moved event through the whole touch
// handler, and applying a committed 50-cell paint stroke to the 100,000-cell board
// through apply_commands, with the simulation running and stopped; and a floating
// 10,000-cell paste following the pointer over the 1,000,000-cell board.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "sim_core/board/block.h"
#include "sim_core/board/generate.h"
#include "sim_core/camera/perspective.h"
#include "sim_core/sim/sim_state.h"
#include "sim_shell/input/floating.h"
#include "sim_shell/input/input_state.h"
#include "sim_shell/input/touch.h"

namespace {

using sim_core::board::Board;
using sim_core::cell::Cell;
using sim_core::sim::Command;
using sim_core::sim::SimState;
using sim_shell::input::ActiveTool;
using sim_shell::input::InputContext;
using sim_shell::input::InputState;
using sim_shell::input::Vec2;
namespace commands = sim_core::sim::commands;

// A viewport wide enough to show 200 cells at the smallest zoom.
constexpr float kWidth = 3200.0f;
constexpr float kHeight = 1800.0f;

const Board& generated(int64_t cells) {
  static std::map<int64_t, Board> boards;
  auto found = boards.find(cells);
  if (found == boards.end()) {
    found = boards.emplace(cells, sim_core::board::generate_board({static_cast<size_t>(cells), false})).first;
  }
  return found->second;
}

struct Bounds {
  Cell min{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
  Cell max{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
};

Bounds bounds_of(const Board& board) {
  Bounds b;
  for (const auto& entry : board.cells()) {
    b.min = {std::min(b.min.x, entry.cell.x), std::min(b.min.y, entry.cell.y)};
    b.max = {std::max(b.max.x, entry.cell.x), std::max(b.max.y, entry.cell.y)};
  }
  return b;
}

// A camera at the smallest zoom looking at the middle of a horizontal run of cells.
sim_core::camera::Camera camera_over(Cell first, int32_t length) {
  sim_core::camera::Camera camera;
  camera.zoom = sim_core::camera::kMinZoom;
  camera.centre = {static_cast<float>(2 * first.x + length - 1), static_cast<float>(2 * first.y)};
  return camera;
}

Vec2 screen_of(const sim_core::camera::Camera& camera, Cell c) {
  return sim_core::camera::perspective::project_world_to_screen(camera, kWidth, kHeight, 2.0f * static_cast<float>(c.x),
                                                                2.0f * static_cast<float>(c.y));
}

// One pointer move per iteration on a 200-cell metal stroke, the pointer alternating
// between the 199th and 200th cell so every move changes the path and revalidates it.
// Argument 0: the stroke runs in an empty row below the circuits; 1: straight through
// them, across every kind of layer.
void BM_StrokeUpdate200Cells(benchmark::State& state) {
  constexpr int32_t kLength = 200;
  const Board& board = generated(1'000'000);
  const Bounds b = bounds_of(board);
  const bool through_circuits = state.range(0) != 0;
  const Cell first{b.min.x + 1, through_circuits ? (b.min.y + b.max.y) / 2 : b.min.y - 3};
  const sim_core::camera::Camera camera = camera_over(first, kLength);
  const InputContext context{.viewport_width = kWidth, .viewport_height = kHeight, .board = &board, .camera = camera};

  InputState input;
  sim_shell::input::begin_stroke(input, ActiveTool::PaintMetal, 0, screen_of(camera, first), context);
  const Vec2 far_end = screen_of(camera, {first.x + kLength - 1, first.y});
  const Vec2 near_end = screen_of(camera, {first.x + kLength - 2, first.y});
  input.stroke.update(far_end, context);
  if (input.stroke.stroke->cells.size() != kLength) {
    state.SkipWithError("the stroke did not reach 200 cells");
    return;
  }
  bool far = false;
  for (auto _ : state) {
    input.stroke.update(far ? far_end : near_end, context);
    far = !far;
    benchmark::DoNotOptimize(input.stroke.valid);
  }
  state.counters["valid"] = input.stroke.valid ? 1 : 0;
  state.counters["cells"] = static_cast<double>(board.size());
}

// One Moved event of a finger drawing a 200-cell metal stroke, through the touch handler:
// the gesture step (path update, traces, edit batch, revalidation), the touch table, the
// toolbox and hover checks. The finger alternates between the 199th and 200th cell as
// above. Argument 0: an empty row below the circuits; 1: straight through them.
void BM_TouchMoved200CellStroke(benchmark::State& state) {
  namespace we = sim_shell::input::window_events;
  using sim_shell::input::TouchPhase;
  constexpr int32_t kLength = 200;
  const Board& board = generated(1'000'000);
  const Bounds b = bounds_of(board);
  const bool through_circuits = state.range(0) != 0;
  const Cell first{b.min.x + 1, through_circuits ? (b.min.y + b.max.y) / 2 : b.min.y - 3};
  const sim_core::camera::Camera camera = camera_over(first, kLength);
  const InputContext context{.viewport_width = kWidth, .viewport_height = kHeight, .board = &board, .camera = camera};
  const auto finger = [](TouchPhase phase, Vec2 p) { return we::Touch{1, phase, p.x, p.y}; };
  const sim_shell::input::Instant now{};

  InputState input;
  input.toolbox.mode = sim_vocabulary::toolbox::EditorMode::Paint;
  input.toolbox.tool = sim_vocabulary::toolbox::ToolKind::Metal;
  const Vec2 far_end = screen_of(camera, {first.x + kLength - 1, first.y});
  const Vec2 near_end = screen_of(camera, {first.x + kLength - 2, first.y});
  sim_shell::input::handle_touch_window_event(input, finger(TouchPhase::Started, screen_of(camera, first)), context,
                                              now);
  sim_shell::input::handle_touch_window_event(input, finger(TouchPhase::Moved, far_end), context, now);
  if (!input.stroke.stroke || input.stroke.stroke->cells.size() != kLength) {
    state.SkipWithError("the stroke did not reach 200 cells");
    return;
  }
  const we::Touch to_far = finger(TouchPhase::Moved, far_end);
  const we::Touch to_near = finger(TouchPhase::Moved, near_end);
  bool far = false;
  for (auto _ : state) {
    sim_shell::input::handle_touch_window_event(input, far ? to_far : to_near, context, now);
    far = !far;
    benchmark::DoNotOptimize(input.stroke.valid);
  }
  state.counters["valid"] = input.stroke.valid ? 1 : 0;
  state.counters["cells"] = static_cast<double>(board.size());
}

// The command a 50-cell metal stroke commits, made by the stroke editor itself, in an
// empty row below the board's circuits.
Command committed_paint_stroke(const Board& board) {
  constexpr int32_t kLength = 50;
  const Bounds b = bounds_of(board);
  const Cell first{b.min.x + 1, b.min.y - 3};
  const sim_core::camera::Camera camera = camera_over(first, kLength);
  const InputContext context{.viewport_width = kWidth, .viewport_height = kHeight, .board = &board, .camera = camera};
  InputState input;
  sim_shell::input::begin_stroke(input, ActiveTool::PaintMetal, 0, screen_of(camera, first), context);
  input.stroke.update(screen_of(camera, {first.x + kLength - 1, first.y}), context);
  sim_shell::input::finish_stroke(input, &board);
  return input.commands.size() == 1 ? std::move(input.commands.front()) : Command{commands::Stop{}};
}

// apply_commands of the committed stroke: the board copy for the undo history, the batch
// applied all or nothing and, while running, the recompile and settle that follow. Each
// iteration is undone outside the timing. Argument: 1 running, 0 stopped.
void BM_ApplyCommitted50CellStroke(benchmark::State& state) {
  const Board& board = generated(100'000);
  const bool running = state.range(0) != 0;
  const Command stroke = committed_paint_stroke(board);
  if (!std::holds_alternative<commands::ApplyEdits>(stroke)) {
    state.SkipWithError("the stroke was refused");
    return;
  }
  SimState sim;
  {
    std::vector<Command> start;
    start.emplace_back(commands::LoadBoard{board});
    if (running) start.emplace_back(commands::SetPaused{false});
    sim_core::sim::apply_commands(sim, std::move(start));
  }
  for (auto _ : state) {
    std::vector<Command> list;
    list.push_back(stroke);
    sim_core::sim::apply_commands(sim, std::move(list));
    state.PauseTiming();
    if (sim.undo_stack.size() != 1) state.SkipWithError("the stroke was not applied");
    std::vector<Command> undo;
    undo.emplace_back(commands::Undo{});
    sim_core::sim::apply_commands(sim, std::move(undo));
    sim.redo_stack.clear();
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(board.size());
}

}  // namespace

// A 10,000-cell block floating over the 1,000,000-cell board, the pointer moving one
// cell per iteration through the kbm handler: the offset follows and the paste is
// revalidated, as every cursor movement does. Half the moves land on the circuits
// (refused), half beside them.
void BM_FloatingFollowPointer(benchmark::State& state) {
  namespace we = sim_shell::input::window_events;
  const Board& board = generated(1'000'000);
  const Board& source = generated(10'000);
  const Bounds b = bounds_of(board);
  const Cell near{b.max.x - 40, (b.min.y + b.max.y) / 2};
  const sim_core::camera::Camera camera = camera_over(near, 200);
  const InputContext context{.viewport_width = kWidth, .viewport_height = kHeight, .board = &board, .camera = camera};
  InputState input;
  std::vector<Cell> all;
  for (const auto& entry : source.cells()) all.push_back(entry.cell);
  sim_shell::input::begin_floating(input, sim_core::board::copy_block(source, all), near, &board);
  std::vector<Vec2> points;
  for (int32_t i = 0; i < 200; i += 2) points.push_back(screen_of(camera, {near.x + i, near.y}));
  size_t next = 0;
  size_t valid = 0;
  for (auto _ : state) {
    const Vec2 p = points[next];
    next = (next + 1) % points.size();
    sim_shell::input::handle_kbm_window_event(input, we::CursorMoved{p.x, p.y}, context, {});
    valid += input.selection.floating->valid ? 1 : 0;
  }
  state.counters["block_cells"] = static_cast<double>(input.selection.floating->cells.size());
  state.counters["valid_share"] =
      static_cast<double>(valid) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

BENCHMARK(BM_FloatingFollowPointer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeUpdate200Cells)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TouchMoved200CellStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyCommitted50CellStroke)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
