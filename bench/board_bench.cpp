// Board file writing and reading, whole-board copies (undo snapshots, trial batches),
// stroke validation on every pointer move, and memory per cell, on generated boards of
// 100,000 and 1,000,000 cells.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim_core/board/generate.h"
#include "sim_core/board/json.h"

namespace {

using namespace sim_core::board;
using namespace sim_core::cell;

constexpr int64_t kStrokeLength = 50;

// Boards are generated once per size and shared by every benchmark.
const Board& generated(int64_t cells) {
  static std::map<int64_t, Board> boards;
  auto found = boards.find(cells);
  if (found == boards.end()) {
    found = boards.emplace(cells, generate_board({static_cast<size_t>(cells), false})).first;
  }
  return found->second;
}

const std::string& generated_text(int64_t cells) {
  static std::map<int64_t, std::string> texts;
  auto found = texts.find(cells);
  if (found == texts.end()) found = texts.emplace(cells, to_json(generated(cells))).first;
  return found->second;
}

void count_cells(benchmark::State& state, const Board& board) {
  const auto cells = static_cast<double>(board.size());
  state.counters["cells"] = cells;
  state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ToJson(benchmark::State& state) {
  const Board& board = generated(state.range(0));
  for (auto _ : state) {
    std::string text = to_json(board);
    benchmark::DoNotOptimize(text.data());
  }
  count_cells(state, board);
  state.counters["text_bytes/cell"] = static_cast<double>(generated_text(state.range(0)).size()) / board.size();
}

void BM_FromJson(benchmark::State& state) {
  const std::string& text = generated_text(state.range(0));
  for (auto _ : state) {
    auto board = from_json(text);
    if (!board) {
      state.SkipWithError(board.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(board->size());
  }
  count_cells(state, generated(state.range(0)));
}

void BM_CopyBoard(benchmark::State& state) {
  const Board& board = generated(state.range(0));
  for (auto _ : state) {
    Board copy = board;
    benchmark::DoNotOptimize(copy.size());
  }
  count_cells(state, board);
  state.counters["memory_bytes/cell"] = static_cast<double>(board.memory_bytes()) / board.size();
}

// The same copy into a board that already holds one of the same size, as an undo
// history that recycles its snapshots would: no fresh memory to fault in.
void BM_CopyAssignBoard(benchmark::State& state) {
  const Board& board = generated(state.range(0));
  Board copy = board;
  for (auto _ : state) {
    copy = board;
    benchmark::DoNotOptimize(copy.size());
  }
  count_cells(state, board);
}

// A 50-cell horizontal metal stroke with both sides' bits, laid through the middle of
// the board on the row whose 50 cells are most occupied nearby.
edits::PaintMetalTrace stroke_across(const Board& board, int64_t* occupied_out) {
  int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
  for (const auto& entry : board.cells()) {
    min_x = std::min(min_x, entry.cell.x);
    max_x = std::max(max_x, entry.cell.x);
    min_y = std::min(min_y, entry.cell.y);
    max_y = std::max(max_y, entry.cell.y);
  }
  const int32_t left = min_x + (max_x - min_x) / 2 - static_cast<int32_t>(kStrokeLength / 2);
  const int32_t middle_y = min_y + (max_y - min_y) / 2;
  int32_t best_y = middle_y;
  int64_t best = -1;
  for (int32_t y = middle_y; y < middle_y + 32; ++y) {
    int64_t occupied = 0;
    for (int32_t i = 0; i < kStrokeLength; ++i) occupied += board.get({left + i, y}) != nullptr;
    if (occupied > best) {
      best = occupied;
      best_y = y;
    }
  }
  edits::PaintMetalTrace stroke;
  for (int32_t i = 0; i < kStrokeLength; ++i) {
    Connections connections = 0;
    if (i > 0) connections |= kWest;
    if (i + 1 < kStrokeLength) connections |= kEast;
    stroke.steps.push_back({{left + i, best_y}, connections});
  }
  *occupied_out = best;
  return stroke;
}

void BM_ValidateStroke(benchmark::State& state) {
  const Board& board = generated(state.range(0));
  int64_t occupied = 0;
  const std::vector<BoardEdit> batch = {stroke_across(board, &occupied)};
  const EditResult verdict = board.validate_edits(batch);
  if (!verdict) {
    state.SkipWithError(verdict.error().debug_string().c_str());
    return;
  }
  for (auto _ : state) {
    EditResult result = board.validate_edits(batch);
    benchmark::DoNotOptimize(result);
  }
  state.counters["occupied_cells"] = static_cast<double>(occupied);
  state.counters["changed"] = *verdict ? 1 : 0;
}

BENCHMARK(BM_ToJson)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromJson)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBoard)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAssignBoard)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateStroke)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
