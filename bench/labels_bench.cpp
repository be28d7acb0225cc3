// The heads-up label work of one frame (raster caches, atlas packing, vertex list) on the
// processor, for a 1920 x 1080 window at density 1 with the tooltip showing:
// - BM_ColdStartAllHudLabels runs first and once: the fonts are parsed and every heads-up
//   label (bar, side panels, both pickers, settings menu, tooltip) rasterised.
// - BM_WarmFrameLabels: steady frames with every cache warm; counts rasterisations per
//   frame, which must be 0.
// - BM_WarmFrameLabelsCameraMove: the camera moving inside one cell, also 0 rasterisations.
// - BM_PortLabelsOnScreen/N: a board of N labelled ports (250 and 1,000), all on screen at the
//   smallest zoom that labels them, the camera still: the layout is kept and the labels'
//   rasters stay in the atlas, so only their vertices are made.
// - BM_PortLabelsPan/N: the same while the camera pans: every frame places the labels again.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame_caches.h"
#include "sim_core/sim/sim_state.h"
#include "sim_render/frame/labels.h"
#include "sim_shell/runtime/port_labels.h"

namespace {

using sim_render::frame::FrameInput;
namespace labels = sim_render::frame::labels;

constexpr float kWidth = 1920.0f;
constexpr float kHeight = 1080.0f;

FrameInput hud_input(const sim_core::sim::SimState& sim, const sim_core::camera::Camera& camera, bool everything) {
  FrameInput input{.scene = {sim, camera}};
  input.toolbox.tooltip = sim_vocabulary::toolbox::ToolboxHit::tool_item(sim_vocabulary::toolbox::ToolKind::Metal);
  input.toolbox.can_undo = true;
  if (everything) {
    input.toolbox.selection_actions_shown = true;
    input.toolbox.mode_picker_open = true;
    input.toolbox.metal_picker_open = true;
    input.toolbox.settings_open = true;
  }
  return input;
}

void BM_ColdStartAllHudLabels(benchmark::State& state) {
  const sim_core::sim::SimState sim;
  const sim_core::camera::Camera camera = sim.camera;
  for (auto _ : state) {
    state.PauseTiming();
    auto caches = std::make_unique<sim_render::frame::LabelCaches>();
    const FrameInput input = hud_input(sim, camera, true);
    state.ResumeTiming();
    const labels::FrameLabels built = labels::assemble_frame_labels(*caches, input, kWidth, kHeight);
    benchmark::DoNotOptimize(built.vertex_count);
    state.counters["rasterized"] = static_cast<double>(built.rasterized);
  }
}
// Only the first call in the process pays for the fonts.
BENCHMARK(BM_ColdStartAllHudLabels)->Iterations(1)->Unit(benchmark::kMillisecond);

void warm_frames(benchmark::State& state, bool move_camera) {
  const sim_core::sim::SimState sim;
  sim_core::camera::Camera camera = sim.camera;
  sim_render::frame::LabelCaches caches;
  labels::assemble_frame_labels(caches, hud_input(sim, camera, false), kWidth, kHeight);
  uint64_t rasterized = 0;
  int64_t frame = 0;
  for (auto _ : state) {
    if (move_camera) camera.centre = {0.001f * static_cast<float>(frame % 900), 0.0f};
    const labels::FrameLabels built =
        labels::assemble_frame_labels(caches, hud_input(sim, camera, false), kWidth, kHeight);
    rasterized += built.rasterized;
    benchmark::DoNotOptimize(built.vertex_count);
    ++frame;
  }
  state.counters["rasterized_per_frame"] =
      benchmark::Counter(static_cast<double>(rasterized), benchmark::Counter::kAvgIterations);
  state.counters["vertices"] = static_cast<double>(caches.vertex_list.size());
}

void BM_WarmFrameLabels(benchmark::State& state) { warm_frames(state, false); }
BENCHMARK(BM_WarmFrameLabels)->Unit(benchmark::kMicrosecond);

void BM_WarmFrameLabelsCameraMove(benchmark::State& state) { warm_frames(state, true); }
BENCHMARK(BM_WarmFrameLabelsCameraMove)->Unit(benchmark::kMicrosecond);

// A board of `ports` labelled ports, one in every third column so that each label has
// room west of its port, `rows` to a column, centred on the origin.
sim_core::board::Board labelled_ports(int32_t ports, int32_t rows) {
  sim_core::board::Board board;
  for (int32_t i = 0; i < ports; ++i) {
    const sim_core::cell::Cell cell{3 * (i / rows) - 3 * (ports / rows) / 2, i % rows - rows / 2};
    board.paint_metal_trace(sim_core::board::TraceStep{cell, 0});
    board.set_port(cell,
                   sim_core::board::Port{.kind = sim_core::board::PortKind::Input, .label = "P" + std::to_string(i)});
  }
  return board;
}

// Frames of the port labels: found and placed by the shell's layout, then the frame's
// label work (atlas, vertices) with the caches warm. `pan` moves the camera every frame.
void port_label_frames(benchmark::State& state, bool pan) {
  sim_core::sim::SimState sim;
  sim.board = labelled_ports(static_cast<int32_t>(state.range(0)), 44);
  sim_core::camera::Camera camera = sim.camera;
  camera.zoom = sim_shell::runtime::kMinLabelCellPixels / 2.0f;
  camera.centre = {0.0f, 0.0f};
  sim_render::frame::LabelCaches caches;
  sim_shell::runtime::PortLabelLayout layout;
  const sim_shell::runtime::PortLabelView view{kWidth, kHeight, 1.0f, std::nullopt};
  uint64_t rasterized = 0;
  size_t shown = 0;
  int64_t frame = 0;
  for (auto _ : state) {
    if (pan) camera.centre = {0.01f * static_cast<float>(frame % 200), 0.0f};
    FrameInput input = hud_input(sim, camera, false);
    input.board_labels = layout.update(sim.board, camera, view);
    shown = input.board_labels.size();
    const labels::FrameLabels built = labels::assemble_frame_labels(caches, input, kWidth, kHeight);
    rasterized += built.rasterized;
    benchmark::DoNotOptimize(built.vertex_count);
    ++frame;
  }
  state.counters["labels"] = static_cast<double>(shown);
  state.counters["rasterized_per_frame"] =
      benchmark::Counter(static_cast<double>(rasterized), benchmark::Counter::kAvgIterations);
}

void BM_PortLabelsOnScreen(benchmark::State& state) { port_label_frames(state, false); }
BENCHMARK(BM_PortLabelsOnScreen)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_PortLabelsPan(benchmark::State& state) { port_label_frames(state, true); }
BENCHMARK(BM_PortLabelsPan)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
