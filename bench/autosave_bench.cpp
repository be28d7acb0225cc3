// What an edit's autosave costs the window, and what the save thread then does, on
// generated boards of 1,000,000 and 2,000,000 cells:
//
//   BM_AutosaveHandOff   the window's part once a cell is painted: the job for the save
//                        thread taken (a snapshot of the board); the edit is not timed.
//   BM_AutosaveText      for comparison, the board's whole text made at once, which the
//                        window used to do for every save.
//   BM_AutosaveWrite     the save thread's part: the snapshot written through the store
//                        in pieces (text, write, sync, rename), in a temporary directory.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "sim_core/board/generate.h"
#include "sim_core/board/json.h"
#include "sim_core/sim/sim_state.h"
#include "sim_shell/platform/autosave_store.h"
#include "sim_shell/runtime/core.h"

namespace {

using sim_core::board::Board;

const Board& board_of(int64_t cells) {
  static std::map<int64_t, Board> boards;
  auto found = boards.find(cells);
  if (found == boards.end()) {
    found = boards.emplace(cells, sim_core::board::generate_board({static_cast<size_t>(cells), false})).first;
  }
  return found->second;
}

sim_core::sim::Command paint_at(int32_t x, int32_t y) {
  return sim_core::sim::commands::ApplyEdits{
      {sim_core::board::edits::PaintMetalTrace{{sim_core::board::TraceStep{{x, y}, sim_core::cell::kEast}}}}};
}

void BM_AutosaveHandOff(benchmark::State& state) {
  sim_shell::runtime::AppCore core =
      sim_shell::runtime::AppCore::start(board_of(state.range(0)), sim_shell::runtime::Clock::now());
  int32_t x = 0;
  for (auto _ : state) {
    // The edit itself is the simulation's cost, not the save's.
    state.PauseTiming();
    // Cells left of the generated tiles, which start at the origin: always empty.
    sim_core::sim::apply_commands(core.sim, {paint_at(-10 - (x++ % 1000) * 2, -5)});
    state.ResumeTiming();
    std::optional<sim_shell::runtime::PendingAutosave> job = core.take_pending_autosave();
    benchmark::DoNotOptimize(job);
    // The save thread's part is not the window's: the snapshot just goes.
    core.pending_autosave_revision.reset();
  }
}
BENCHMARK(BM_AutosaveHandOff)->Arg(1'000'000)->Arg(2'000'000)->Unit(benchmark::kMicrosecond);

void BM_AutosaveText(benchmark::State& state) {
  const Board& board = board_of(state.range(0));
  for (auto _ : state) {
    std::string text = sim_core::board::to_json(board);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_AutosaveText)->Arg(1'000'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

void BM_AutosaveWrite(benchmark::State& state) {
  const Board& board = board_of(state.range(0));
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvari-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::filesystem::path primary = std::filesystem::path(pattern) / "board-autosave.json";
  for (auto _ : state) {
    const sim_shell::platform::WriteResult saved =
        sim_shell::platform::save_board_autosave(primary, [&board](const sim_shell::platform::TextSink& sink) {
          sim_core::board::to_json_pieces(board, size_t{1} << 20, sink);
        });
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
  std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_AutosaveWrite)->Arg(1'000'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
