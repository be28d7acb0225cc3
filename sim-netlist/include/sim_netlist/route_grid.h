#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim_core/board/board.h"
#include "sim_core/cell.h"
#include "sim_core/expected.h"

// The cells of a layout as it is drawn: metal by net, so that two nets meeting in one
// cell become a crossing (a metal bridge) and never a short. The board is then built from
// it through the board's own editing operations, so the result obeys every rule the
// editor obeys.
namespace sim_netlist {

using sim_core::cell::Cell;
using sim_core::cell::Connections;
using sim_core::cell::Direction;

inline constexpr uint32_t kNoNet = UINT32_MAX;

struct GridCell {
  uint32_t metal_net = kNoNet;
  Connections metal = 0;
  uint32_t bridge_net = kNoNet;
  Connections bridge = 0;
  std::optional<sim_core::board::SiliconTrace> silicon;
  std::optional<sim_core::board::SiliconTrace> gate;  // the crossing silicon of a transistor
  bool via = false;
  bool port = false;  // the port itself is kept beside the cells: few cells have one
};

class RouteGrid {
 public:
  // The cell at `c`, made empty when the grid has none there yet.
  GridCell& at(Cell c);
  // A metal dot of `net` in `c` (nothing when the net is already there).
  void metal(Cell c, uint32_t net);
  // Metal of `net` from `c` one step toward `d`, with the bits on both sides.
  void link(Cell c, Direction d, uint32_t net);
  // Takes back one `link`: a layer left with no connections goes (a port's or a via's
  // metal stays), a bridge left alone becomes the cell's metal, an empty cell goes.
  void unlink(Cell c, Direction d, uint32_t net);
  // A straight run of metal from `a` to `b` (same row or same column).
  void line(Cell a, Cell b, uint32_t net);
  void silicon(Cell c, sim_core::board::SiliconKind kind, Connections connections);
  void transistor(Cell c, sim_core::board::SiliconKind channel, Connections gate_side);
  // A port in `c`, over the metal already there.
  void set_port(Cell c, sim_core::board::Port port);

  const GridCell* find(Cell c) const;
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const auto& [k, tile] : tiles_) {
      const Cell corner = tile_corner(k);
      for (size_t i = 0; i < kTileCells; ++i) {
        if (tile->used[i])
          visit(Cell{corner.x + static_cast<int32_t>(i % kTileSide), corner.y + static_cast<int32_t>(i / kTileSide)},
                tile->cells[i]);
      }
    }
  }

  size_t size() const { return size_; }
  // Builds the board; an error names the first cell the board refused (a fault of the
  // layout, never of the design).
  sim_core::Expected<sim_core::board::Board, std::string> build() const;

 private:
  static uint64_t key(Cell c) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(c.x)) << 32) | static_cast<uint32_t>(c.y);
  }
  static Cell cell_of(uint64_t k) {
    return {static_cast<int32_t>(static_cast<uint32_t>(k >> 32)), static_cast<int32_t>(static_cast<uint32_t>(k))};
  }
  // Cells are kept in square tiles, so that neighbours (which the router and the drawing
  // visit in turn) share memory and most steps need no hash lookup.
  static constexpr int32_t kTileShift = 6;
  static constexpr int32_t kTileSide = 1 << kTileShift;
  static constexpr size_t kTileCells = static_cast<size_t>(kTileSide) * kTileSide;
  struct Tile {
    std::array<GridCell, kTileCells> cells{};
    std::array<bool, kTileCells> used{};
  };
  static uint64_t tile_key(Cell c) { return key({c.x >> kTileShift, c.y >> kTileShift}); }
  static Cell tile_corner(uint64_t k) {
    const Cell t = cell_of(k);
    return {t.x * kTileSide, t.y * kTileSide};
  }
  static size_t in_tile(Cell c) {
    return static_cast<size_t>(c.y & (kTileSide - 1)) * kTileSide + static_cast<size_t>(c.x & (kTileSide - 1));
  }
  Tile* tile_of(Cell c) const;
  void erase(Cell c);

  std::unordered_map<uint64_t, std::unique_ptr<Tile>> tiles_;
  size_t size_ = 0;
  // The tile the last lookup found: the next is most often in it too.
  mutable uint64_t last_key_ = 0;
  mutable Tile* last_tile_ = nullptr;
  std::unordered_map<uint64_t, sim_core::board::Port> ports_;
};

}  // namespace sim_netlist
