#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim_core/board/board.h"

// Random small boards and random edits for tests that compare two ways of computing the
// same thing. Everything goes through the board's editing operations, so every board is
// one the editor could produce; dense strokes in a small square give many crossings,
// hence many transistors, bridges and joined nets.
namespace sim_core::board::testing {

struct RandomBoardOptions {
  int32_t size = 10;  // cells are drawn from [0, size) on both axes
  int edits = 60;     // attempted edits; refused ones are skipped
};

class RandomBoardMaker {
 public:
  explicit RandomBoardMaker(uint32_t seed, RandomBoardOptions options = {}) : rng_(seed), options_(options) {}

  std::mt19937& rng() { return rng_; }
  int32_t size() const { return options_.size; }

  // A board grown from options.edits random edits.
  Board board() {
    Board b;
    for (int i = 0; i < options_.edits; ++i) (void)b.apply_edit(edit(b));
    return b;
  }

  // One random edit of `b`: mostly strokes, vias and ports, sometimes an erase, a port
  // removal or a move, duplicate or delete of a few cells. It may be refused.
  BoardEdit edit(const Board& b) {
    const int pick = uniform(0, 99);
    if (pick < 25) return edits::PaintMetalTrace{stroke()};
    if (pick < 40) return edits::PaintSiliconTrace{SiliconKind::N, stroke()};
    if (pick < 55) return edits::PaintSiliconTrace{SiliconKind::P, stroke()};
    if (pick < 60) return edits::PaintMetalBridgeTrace{{TraceStep{occupied_cell(b), uniform(0, 1) ? kNS : kEW}}};
    if (pick < 70) return edits::PlaceVia{occupied_cell(b)};
    if (pick < 84) return edits::SetPort{occupied_cell(b), port()};
    if (pick < 90) {
      return edits::EraseLayer{occupied_cell(b), static_cast<EraseTarget>(uniform(0, 4)),
                               static_cast<uint8_t>(uniform(0, 3))};
    }
    if (pick < 92) return edits::RemovePort{occupied_cell(b)};
    const std::vector<Cell> few = block(b);
    if (pick < 95) return edits::MoveCells{few, uniform(-2, 2), uniform(-2, 2)};
    if (pick < 98) return edits::DuplicateCells{few, uniform(-3, 3), uniform(-3, 3)};
    return edits::DeleteCells{few};
  }

  // A port of any kind; clocks get small periods (0 included) so that they tick often.
  Port port() {
    static constexpr PortKind kKinds[] = {PortKind::PowerHigh, PortKind::PowerHigh, PortKind::Input, PortKind::Input,
                                          PortKind::Clock,     PortKind::Clock,     PortKind::Output};
    static constexpr const char* kLabels[] = {"A", "B", "CLK", ""};
    const PortKind kind = kKinds[uniform(0, 6)];
    return Port{kind, kLabels[uniform(0, 3)], uniform(0, 1) == 1, static_cast<uint32_t>(uniform(0, 5))};
  }

  // A random cell of the board, or a random cell of the square when it is empty.
  Cell occupied_cell(const Board& b) {
    if (b.size() == 0 || uniform(0, 9) == 0) return random_cell();
    int skip = uniform(0, static_cast<int>(b.size()) - 1);
    for (const auto& entry : b.cells()) {
      if (skip-- == 0) return entry.cell;
    }
    return random_cell();
  }

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  static constexpr Connections kNS = cell::kNorth | cell::kSouth;
  static constexpr Connections kEW = cell::kEast | cell::kWest;

  Cell random_cell() { return Cell{uniform(0, options_.size - 1), uniform(0, options_.size - 1)}; }

  // A stroke of one or two straight runs, with the bits toward the previous and the next
  // cell on every step, as the stroke editor paints them.
  std::vector<TraceStep> stroke() {
    std::vector<Cell> path{random_cell()};
    const int runs = uniform(1, 2);
    int direction = uniform(0, 3);
    for (int r = 0; r < runs; ++r) {
      // The second run turns a corner; it never doubles back over the first.
      if (r > 0) direction = (direction + (uniform(0, 1) ? 1 : 3)) % 4;
      const Direction d = cell::kDirections[direction];
      const int length = uniform(1, 6);
      for (int i = 0; i < length; ++i) path.push_back(cell::neighbor(path.back(), d));
    }
    std::vector<TraceStep> steps;
    for (size_t i = 0; i < path.size(); ++i) {
      Connections c = 0;
      for (Direction d : cell::kDirections) {
        const Cell n = cell::neighbor(path[i], d);
        if ((i > 0 && n == path[i - 1]) || (i + 1 < path.size() && n == path[i + 1])) c |= cell::bit_of(d);
      }
      steps.push_back({path[i], c});
    }
    return steps;
  }

  // Up to four occupied cells near one another.
  std::vector<Cell> block(const Board& b) {
    const Cell corner = occupied_cell(b);
    std::vector<Cell> cells;
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        const Cell c = cell::offset(corner, dx, dy);
        if (b.get(c) != nullptr) cells.push_back(c);
      }
    }
    return cells;
  }

  std::mt19937 rng_;
  RandomBoardOptions options_;
};

}  // namespace sim_core::board::testing
