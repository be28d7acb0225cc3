#include "sim_core/board/generate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "sim_core/fatal.h"

namespace sim_core::board {
namespace {

using cell::kEast;
using cell::kNorth;
using cell::kSouth;
using cell::kWest;

// Tile geometry. Each circuit is drawn in its own local coordinates and shifted into
// place; the numbers below keep one blank column and row between neighbouring circuits.
constexpr int32_t kChainStages = 8;
constexpr int32_t kRingStages = 7;  // odd, so the ring never agrees with itself
constexpr int32_t kTileWidth = 28;
constexpr int32_t kTileHeightPlain = 16;
constexpr int32_t kTileHeightWithRing = 22;

struct Local {
  int32_t x;
  int32_t y;
};

// Paints one circuit through Board::apply_edit, so every layer goes through the same
// rules as the editor's. A refused edit means the layout itself is wrong.
class CircuitPainter {
 public:
  CircuitPainter(Board& board, Cell origin) : board_(board), origin_(origin) {}

  // A stroke along straight segments between corners, with the bits toward the previous
  // and the next cell on every step, as the stroke editor paints them.
  void metal(std::initializer_list<Local> corners) { apply(edits::PaintMetalTrace{stroke(corners)}); }
  void silicon(SiliconKind kind, std::initializer_list<Local> corners) {
    apply(edits::PaintSiliconTrace{kind, stroke(corners)});
  }
  void bridge(Local at, Connections connections) {
    apply(edits::PaintMetalBridgeTrace{{TraceStep{place(at), connections}}});
  }
  void via(Local at) { apply(edits::PlaceVia{place(at)}); }
  void port(Local at, PortKind kind, std::string label, bool initial_state = false,
            uint32_t clock_period_ticks = kDefaultClockPeriodTicks) {
    apply(edits::SetPort{place(at), Port{kind, std::move(label), initial_state, clock_period_ticks}});
  }

 private:
  Cell place(Local at) const { return cell::offset(origin_, at.x, at.y); }

  std::vector<TraceStep> stroke(std::initializer_list<Local> corners) const {
    std::vector<Local> path;
    for (const Local& corner : corners) {
      if (path.empty()) {
        path.push_back(corner);
        continue;
      }
      const Local from = path.back();
      if (from.x != corner.x && from.y != corner.y) sim_core::fatal("generated stroke is not straight");
      const int32_t step_x = corner.x > from.x ? 1 : (corner.x < from.x ? -1 : 0);
      const int32_t step_y = corner.y > from.y ? 1 : (corner.y < from.y ? -1 : 0);
      for (Local at = from; at.x != corner.x || at.y != corner.y;) {
        at = {at.x + step_x, at.y + step_y};
        path.push_back(at);
      }
    }
    std::vector<TraceStep> steps(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
      Connections connections = 0;
      if (i > 0) connections |= toward(path[i], path[i - 1]);
      if (i + 1 < path.size()) connections |= toward(path[i], path[i + 1]);
      steps[i] = TraceStep{place(path[i]), connections};
    }
    return steps;
  }

  static Connections toward(Local from, Local to) {
    if (to.x == from.x + 1 && to.y == from.y) return kEast;
    if (to.x == from.x - 1 && to.y == from.y) return kWest;
    if (to.y == from.y + 1 && to.x == from.x) return kNorth;
    if (to.y == from.y - 1 && to.x == from.x) return kSouth;
    sim_core::fatal("generated stroke has a gap");
  }

  void apply(const BoardEdit& edit) {
    const EditResult result = board_.apply_edit(edit);
    if (!result) sim_core::fatal("generated board edit refused: " + result.error().debug_string());
  }

  Board& board_;
  Cell origin_;
};

enum class ChainDriver : uint8_t { Input = 0, Clock = 1, Ring = 2 };

// A row of inverters. With no ground in the switch network, an inverter is a single P
// channel from VCC to the stage's output, gated by the previous stage's output: the
// output is driven high exactly while the gate is low. Local layout (stage k at x = 3k):
//   y =  3  driver port (Input or Clock), its wire crossing the rail on a metal bridge
//   y =  2  VCC rail fed by a power_high port at x = -2, tapped once per stage
//   y =  1  via from the tap into the vertical P channel
//   y =  0  gate feed (metal, via, N silicon) at 3k; the transistor at 3k + 1
//   y = -1  via from the channel's lower end into the output wire
//   y = -2  the ring's feedback wire back to stage 0
void paint_inverter_chain(Board& board, Cell origin, int32_t stages, ChainDriver driver, size_t tile_index) {
  CircuitPainter paint(board, origin);
  const int32_t last_tap = 3 * stages - 2;
  const int32_t output = 3 * stages;

  paint.metal({{-2, 2}, {last_tap, 2}});
  paint.port({-2, 2}, PortKind::PowerHigh, "VCC");
  for (int32_t k = 0; k < stages; ++k) {
    const int32_t gate = 3 * k;
    const int32_t channel = gate + 1;
    paint.metal({{channel, 2}, {channel, 1}});
    paint.silicon(SiliconKind::P, {{channel, 1}, {channel, -1}});
    paint.via({channel, 1});
    paint.silicon(SiliconKind::N, {{gate, 0}, {channel, 0}});
    paint.metal({{channel, -1}, {channel + 1, -1}, {channel + 1, 0}, {channel + 2, 0}});
    paint.via({channel, -1});
  }

  switch (driver) {
    case ChainDriver::Input:
    case ChainDriver::Clock:
      // The bridge goes first: a plain metal stroke across the rail would merge into it.
      paint.bridge({-1, 2}, kNorth | kSouth);
      paint.metal({{-1, 3}, {-1, 0}, {0, 0}});
      if (driver == ChainDriver::Input) {
        paint.port({-1, 3}, PortKind::Input, "IN", tile_index % 2 == 1);
      } else {
        static constexpr uint32_t kPeriods[4] = {16, 8, 4, 32};
        paint.port({-1, 3}, PortKind::Clock, "CLK", false, kPeriods[tile_index % 4]);
      }
      paint.port({output, 0}, PortKind::Output, "Q");
      break;
    case ChainDriver::Ring:
      paint.metal({{output, 0}, {output, -2}, {-1, -2}, {-1, 0}, {0, 0}});
      paint.port({output, 0}, PortKind::Output, "RING");
      break;
  }

  // Every gate feed has its metal now (stage 0 from the driver, the others from the
  // previous stage's output), so the vias can join it to the gate silicon.
  for (int32_t k = 0; k < stages; ++k) paint.via({3 * k, 0});
}

// A two-input NAND: two N channels in series from VCC, gated by A and B, drive the
// middle net; that net gates a P channel from a second VCC to OUT.
void paint_nand(Board& board, Cell origin, bool a_on, bool b_on) {
  CircuitPainter paint(board, origin);
  paint.metal({{-2, 0}, {-1, 0}});
  paint.port({-2, 0}, PortKind::PowerHigh, "VCC");
  paint.silicon(SiliconKind::N, {{-1, 0}, {2, 0}});
  paint.via({-1, 0});
  paint.silicon(SiliconKind::P, {{0, 1}, {0, 0}});
  paint.silicon(SiliconKind::P, {{1, 1}, {1, 0}});
  paint.metal({{0, 2}, {0, 1}});
  paint.metal({{1, 2}, {1, 1}});
  paint.via({0, 1});
  paint.via({1, 1});
  paint.port({0, 2}, PortKind::Input, "A", a_on);
  paint.port({1, 2}, PortKind::Input, "B", b_on);

  paint.metal({{2, 0}, {2, 1}, {5, 1}});
  paint.via({2, 0});
  paint.metal({{3, 0}, {4, 0}});
  paint.port({3, 0}, PortKind::PowerHigh, "VCC");
  paint.silicon(SiliconKind::P, {{4, 0}, {6, 0}});
  paint.metal({{6, 0}, {7, 0}});
  paint.via({4, 0});
  paint.via({6, 0});
  paint.silicon(SiliconKind::N, {{5, 1}, {5, 0}});
  paint.via({5, 1});
  paint.port({7, 0}, PortKind::Output, "OUT");
}

void paint_tile(Board& board, Cell corner, size_t tile_index, bool oscillators) {
  auto at = [&](int32_t x, int32_t y) { return cell::offset(corner, x, y); };
  paint_inverter_chain(board, at(2, 1), kChainStages, ChainDriver::Input, tile_index);
  paint_inverter_chain(board, at(2, 7), kChainStages, ChainDriver::Clock, tile_index);
  paint_nand(board, at(2, 12), tile_index % 2 == 1, tile_index % 4 >= 2);
  paint_nand(board, at(16, 12), tile_index % 3 == 0, tile_index % 3 == 1);
  if (oscillators) paint_inverter_chain(board, at(2, 18), kRingStages, ChainDriver::Ring, tile_index);
}

}  // namespace

Board generate_board(const GenerateOptions& options) {
  Board board;
  if (options.cells == 0) return board;

  const int32_t tile_height = options.oscillators ? kTileHeightWithRing : kTileHeightPlain;
  // Every tile holds the same cells, so the first one tells how many tiles are needed.
  paint_tile(board, Cell{0, 0}, 0, options.oscillators);
  const size_t cells_per_tile = board.size();
  const size_t tiles = (options.cells + cells_per_tile - 1) / cells_per_tile;
  // About as many tiles across as make the board square in cells.
  const double aspect = static_cast<double>(tile_height) / kTileWidth;
  const size_t columns =
      std::max<size_t>(1, static_cast<size_t>(std::llround(std::sqrt(static_cast<double>(tiles) * aspect))));

  for (size_t index = 1; index < tiles; ++index) {
    const auto column = static_cast<int32_t>(index % columns);
    const auto row = static_cast<int32_t>(index / columns);
    paint_tile(board, Cell{column * kTileWidth, row * tile_height}, index, options.oscillators);
  }
  board.set_revision(0);
  return board;
}

}  // namespace sim_core::board
