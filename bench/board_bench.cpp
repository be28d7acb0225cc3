// Board file writing and reading, whole-board copies (undo snapshots, trial batches),
// stroke validation on every pointer move, and memory per cell, on generated boards of
// 100,000 and 1,000,000 cells; pasting a 10,000-cell block onto the big board.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim_core/board/block.h"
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

// A 10,000-cell block (a generated board, ports and all) beside the big board: the same
// circuits, so every pasted label is taken and renumbered, the dearest paste there is.
struct PasteCase {
  const Board* board = nullptr;
  std::shared_ptr<const Board> block;
  int32_t dx = 0;
};

PasteCase paste_case(int64_t board_cells) {
  PasteCase c;
  c.board = &generated(board_cells);
  const Board& source = generated(10'000);
  std::vector<Cell> all;
  int32_t max_x = 0;
  for (const auto& entry : c.board->cells()) max_x = std::max(max_x, entry.cell.x);
  for (const auto& entry : source.cells()) all.push_back(entry.cell);
  c.block = std::make_shared<const Board>(copy_block(source, all));
  c.dx = max_x + 2;
  return c;
}

void BM_PasteBlock(benchmark::State& state) {
  const PasteCase c = paste_case(state.range(0));
  for (auto _ : state) {
    // As a committed batch runs: on a copy of the board.
    Board working = *c.board;
    EditResult result = working.apply_edit(edits::PasteBoard{c.block, c.dx, 0});
    if (!result) state.SkipWithError(result.error().debug_string().c_str());
    benchmark::DoNotOptimize(working);
  }
  state.counters["block_cells"] = static_cast<double>(c.block->size());
}

// What the floating preview asks on every pointer move.
void BM_ValidatePaste(benchmark::State& state) {
  const PasteCase c = paste_case(state.range(0));
  int32_t wobble = 0;
  for (auto _ : state) {
    wobble = (wobble + 1) & 7;
    const std::vector<BoardEdit> batch{edits::PasteBoard{c.block, c.dx + wobble, wobble}};
    EditResult result = c.board->validate_edits(batch);
    benchmark::DoNotOptimize(result);
  }
  state.counters["block_cells"] = static_cast<double>(c.block->size());
}

BENCHMARK(BM_ToJson)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromJson)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBoard)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAssignBoard)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateStroke)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteBlock)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidatePaste)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
