// The heads-up label work of one frame (raster caches, atlas packing, vertex list) on the
// processor, for a 1920 x 1080 window at density 1 with the tooltip showing:
// - BM_ColdStartAllHudLabels runs first and once: the fonts are parsed and every heads-up
//   label (bar, side panels, both pickers, settings menu, tooltip) rasterised.
// - BM_WarmFrameLabels: steady frames with every cache warm; counts rasterisations per
//   frame, which must be 0.
// - BM_WarmFrameLabelsCameraMove: the camera moving inside one cell, also 0 rasterisations.
// - BM_PortLabelsOnScreen/N: a board of N labelled ports (250 and 1,000), all on screen at the
//   smallest zoom that labels them: the labels are found and laid out, and the frame's
//   label work (atlas packing, vertices) done, with the caches warm.

#include <benchmark/benchmark.h>

#include <memory>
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

void BM_PortLabelsOnScreen(benchmark::State& state) {
  const auto ports = static_cast<int32_t>(state.range(0));
  constexpr int32_t kColumns = 50;
  sim_core::board::Board board;
  for (int32_t i = 0; i < ports; ++i) {
    const sim_core::cell::Cell cell{i % kColumns - kColumns / 2, i / kColumns - 10};
    board.paint_metal_trace(sim_core::board::TraceStep{cell, 0});
    board.set_port(cell,
                   sim_core::board::Port{.kind = sim_core::board::PortKind::Input, .label = "P" + std::to_string(i)});
  }
  sim_core::sim::SimState sim;
  sim.board = board;
  sim_core::camera::Camera camera = sim.camera;
  camera.zoom = sim_shell::runtime::kMinLabelCellPixels / 2.0f;
  camera.centre = {0.0f, 0.0f};
  sim_render::frame::LabelCaches caches;
  std::vector<sim_render::frame::OverlayText> texts;
  uint64_t rasterized = 0;
  for (auto _ : state) {
    texts.clear();
    sim_shell::runtime::append_port_labels(sim.board, camera, kWidth, kHeight, 1.0f, texts);
    FrameInput input = hud_input(sim, camera, false);
    input.overlay.texts = texts;
    const labels::FrameLabels built = labels::assemble_frame_labels(caches, input, kWidth, kHeight);
    rasterized += built.rasterized;
    benchmark::DoNotOptimize(built.vertex_count);
  }
  state.counters["labels"] = static_cast<double>(texts.size());
  state.counters["rasterized_per_frame"] =
      benchmark::Counter(static_cast<double>(rasterized), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PortLabelsOnScreen)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
