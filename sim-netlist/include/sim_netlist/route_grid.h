#pragma once

#include <cstdint>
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
  std::optional<sim_core::board::Port> port;
};

class RouteGrid {
 public:
  GridCell& at(Cell c) { return cells_[key(c)]; }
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

  const GridCell* find(Cell c) const {
    const auto it = cells_.find(key(c));
    return it == cells_.end() ? nullptr : &it->second;
  }
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const auto& [k, cell] : cells_) visit(cell_of(k), cell);
  }

  size_t size() const { return cells_.size(); }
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
  std::unordered_map<uint64_t, GridCell> cells_;
};

}  // namespace sim_netlist
