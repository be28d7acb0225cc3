// The waveform strip's per-frame cost: its layout plus the quads and label blocks for 8
// probes whose ports change level on every tick of their 200-tick history (the most
// quads a strip can hold), built into lists reused from frame to frame as the core does;
// and one tick's sample of the 8 probed levels.

#include <benchmark/benchmark.h>

#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/sim/sim_state.h"
#include "sim_shell/probes/probe_set.h"
#include "sim_shell/probes/strip_layout.h"
#include "sim_shell/probes/strip_overlay.h"

namespace {

using sim_core::board::Board;
using sim_core::cell::Cell;
using sim_shell::probes::ProbeSet;

// Eight input ports in a row, each probed, with a history that alternates every tick.
Board eight_ports() {
  Board board;
  for (int32_t i = 0; i < 8; ++i) {
    board.paint_metal_trace(sim_core::board::TraceStep{{2 * i, 0}, sim_core::cell::kEast});
    sim_core::board::Port port;
    port.label = "CLOCK_" + std::to_string(i);
    board.set_port({2 * i, 0}, port);
  }
  return board;
}

ProbeSet busy_probes(const Board& board) {
  ProbeSet set;
  for (int32_t i = 0; i < 8; ++i) sim_shell::probes::toggle_probe(set, board, {2 * i, 0});
  for (auto& probe : set.probes) {
    for (size_t t = 0; t < sim_shell::probes::kHistoryTicks; ++t) probe.history.push(t % 2 == 0 ? 1 : 0);
  }
  return set;
}

void BM_StripOverlayEightBusyProbes(benchmark::State& state) {
  const Board board = eight_ports();
  const ProbeSet set = busy_probes(board);
  std::vector<sim_render::frame::OverlayQuad> quads;
  std::vector<sim_render::frame::OverlayTextBlock> blocks;
  for (auto _ : state) {
    quads.clear();
    blocks.clear();
    const auto strip = sim_shell::probes::strip_layout_with_density(1920, 1080, 1.0f, set.probes.size(), std::nullopt);
    sim_shell::probes::append_strip_overlay(*strip, set, board, quads, blocks);
    benchmark::DoNotOptimize(quads.data());
  }
  state.counters["quads"] = static_cast<double>(quads.size());
}
BENCHMARK(BM_StripOverlayEightBusyProbes);

void BM_SampleEightProbes(benchmark::State& state) {
  sim_core::sim::SimState sim;
  std::vector<sim_core::sim::Command> start;
  start.emplace_back(sim_core::sim::commands::LoadBoard{eight_ports()});
  start.emplace_back(sim_core::sim::commands::SetPaused{false});
  sim_core::sim::apply_commands(sim, std::move(start));
  ProbeSet set = busy_probes(sim.board);
  for (auto _ : state) {
    sim_shell::probes::sample_levels(set, sim);
    benchmark::DoNotOptimize(set.probes.data());
  }
}
BENCHMARK(BM_SampleEightProbes);

}  // namespace
