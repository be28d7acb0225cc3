#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/cell.h"

namespace sim_core::board::testing {

// Random edits of a small area for equivalence tests, made of the editor's own edit
// kinds. The area straddles tile borders; `origin` may sit near the ends of the
// coordinate range so that neighbours wrap.
class RandomEdits {
 public:
  RandomEdits(uint32_t seed, cell::Cell origin, int32_t size) : rng_(seed), origin_(origin), size_(size) {}

  cell::Cell random_cell() { return cell::offset(origin_, uniform(0, size_ - 1), uniform(0, size_ - 1)); }

  // A short stroke: a random walk whose cells carry bits toward both neighbours on the
  // path, and now and then a lone step with random (possibly one-sided) bits.
  std::vector<TraceStep> random_steps() {
    std::vector<TraceStep> steps;
    if (chance(0.2)) {
      steps.push_back({random_cell(), static_cast<cell::Connections>(uniform(0, 15))});
      return steps;
    }
    std::vector<cell::Cell> path{random_cell()};
    const int length = uniform(1, 7);
    cell::Direction d = cell::kDirections[uniform(0, 3)];
    for (int i = 0; i < length; ++i) {
      if (chance(0.3)) d = cell::kDirections[uniform(0, 3)];
      const cell::Cell next = cell::neighbor(path.back(), d);
      if (path.size() >= 2 && next == path[path.size() - 2]) break;
      path.push_back(next);
    }
    for (size_t i = 0; i < path.size(); ++i) {
      cell::Connections c = 0;
      for (size_t j : {i - 1, i + 1}) {
        if (j >= path.size()) continue;
        for (cell::Direction dir : cell::kDirections) {
          if (cell::neighbor(path[i], dir) == path[j]) c |= cell::bit_of(dir);
        }
      }
      steps.push_back({path[i], c});
    }
    return steps;
  }

  Port random_port() {
    Port port;
    port.kind = static_cast<PortKind>(uniform(0, 3));
    port.label = std::string(1, static_cast<char>('A' + uniform(0, 5)));
    port.initial_state = chance(0.5);
    port.clock_period_ticks = static_cast<uint32_t>(uniform(0, 4));
    return port;
  }

  std::vector<cell::Cell> random_selection() {
    const cell::Cell corner = random_cell();
    const int32_t w = uniform(1, 6);
    const int32_t h = uniform(1, 6);
    std::vector<cell::Cell> cells;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) cells.push_back(cell::offset(corner, x, y));
    }
    return cells;
  }

  BoardEdit random_edit() {
    switch (uniform(0, 12)) {
      case 0:
      case 1:
      case 2: return edits::PaintMetalTrace{random_steps()};
      case 3: return edits::PaintMetalBridgeTrace{random_steps()};
      case 4:
      case 5: return edits::PaintSiliconTrace{SiliconKind::N, random_steps()};
      case 6:
      case 7: return edits::PaintSiliconTrace{SiliconKind::P, random_steps()};
      case 8: return edits::PlaceVia{random_cell()};
      case 9: return edits::SetPort{random_cell(), random_port()};
      case 10: {
        const auto target = static_cast<EraseTarget>(uniform(0, 4));
        const uint8_t kind = static_cast<uint8_t>(uniform(0, target == EraseTarget::Port ? 3 : 1));
        return edits::EraseLayer{random_cell(), target, kind};
      }
      case 11: {
        if (chance(0.5)) return edits::MoveCells{random_selection(), uniform(-3, 3), uniform(-3, 3)};
        return edits::DuplicateCells{random_selection(), uniform(-6, 6), uniform(-6, 6)};
      }
      default: {
        if (chance(0.5)) return edits::RemovePort{random_cell()};
        return edits::DeleteCells{random_selection()};
      }
    }
  }

  // A board built from many random edits, each kept when accepted.
  Board random_board(int edits) {
    Board board;
    for (int i = 0; i < edits; ++i) {
      Board trial = board;
      if (trial.apply_edit(random_edit()).has_value()) board = std::move(trial);
    }
    return board;
  }

  int32_t uniform(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

 private:
  std::mt19937 rng_;
  cell::Cell origin_;
  int32_t size_;
};

}  // namespace sim_core::board::testing
