/*
 * Collects a layout cell by cell, then paints it onto a Board. metal(), link() and line() claim
 * one of two layers in a cell for a net, unlink() gives them back, and silicon() and transistor()
 * fill in the silicon. None of these return an error: a conflict is left as a mark in the cell,
 * which build() turns into a message with the cell's position. build() paints a new Board from the
 * recorded cells and stops at the first refusal.
 */
#include "sim_netlist/route_grid.h"

#include <algorithm>

namespace sim_netlist {

using sim_core::board::Board;
using sim_core::board::SiliconKind;
using sim_core::board::SiliconTrace;
using sim_core::board::TraceStep;
using sim_core::cell::bit_of;
using sim_core::cell::neighbor;
using sim_core::cell::opposite;

namespace {

// The layer of `cell` that carries `net`, taking a free one when the net is new there.
// A third net in one cell has no layer: the layout went wrong, and the build says so.
Connections* layer_for(GridCell& cell, uint32_t net) {
  // Both layers are compared before a free one is handed out, so a net keeps the layer it already
  // has. If nets 4, 7 and 9 arrive in that order, 4 takes the metal, 7 the bridge and 9 gets
  // nullptr.
  if (cell.metal_net == net) return &cell.metal;
  if (cell.bridge_net == net) return &cell.bridge;
  if (cell.metal_net == kNoNet) {
    cell.metal_net = net;
    return &cell.metal;
  }
  if (cell.bridge_net == kNoNet) {
    cell.bridge_net = net;
    return &cell.bridge;
  }
  return nullptr;
}

std::string at_cell(const std::string& what, Cell c) {
  return "layout fault at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + "): " + what;
}

}  // namespace

// Claims a layer without adding a connection, so only the success of layer_for() matters and the
// pointer goes unused.
void RouteGrid::metal(Cell c, uint32_t net) {
  GridCell& cell = at(c);
  if (Connections* layer = layer_for(cell, net)) {
    (void)layer;
  } else {
    cell.bridge_net = kNoNet - 1;  // marks the overflow for build()
  }
}

// Sets the bit on both sides of the shared edge: d in c, and the opposite direction in its
// neighbor. Each cell picks its own layer, so a net may run on the metal in one and on the bridge
// in the next.
void RouteGrid::link(Cell c, Direction d, uint32_t net) {
  const Cell other = neighbor(c, d);
  for (auto [cell, dir] : {std::pair{c, d}, std::pair{other, opposite(d)}}) {
    GridCell& g = at(cell);
    Connections* layer = layer_for(g, net);
    if (layer == nullptr) {
      g.bridge_net = kNoNet - 1;
      continue;
    }
    *layer |= bit_of(dir);
  }
}

void RouteGrid::unlink(Cell c, Direction d, uint32_t net) {
  const Cell other = neighbor(c, d);
  for (auto [cell, dir] : {std::pair{c, d}, std::pair{other, opposite(d)}}) {
    const auto it = cells_.find(key(cell));
    if (it == cells_.end()) continue;
    GridCell& g = it->second;
    if (g.bridge_net == net) {
      g.bridge &= static_cast<Connections>(~bit_of(dir));
      if (g.bridge == 0) g.bridge_net = kNoNet;
    } else if (g.metal_net == net) {
      g.metal &= static_cast<Connections>(~bit_of(dir));
      // A port or via keeps its metal even with no connections left. Otherwise the bridge moves
      // down: with net 4 on the metal to the east and net 7 on the bridge, unlinking 4 leaves 7 on
      // the metal and the bridge free.
      if (g.metal == 0 && !g.port && !g.via) {
        g.metal_net = g.bridge_net;
        g.metal = g.bridge;
        g.bridge_net = kNoNet;
        g.bridge = 0;
      }
    }
    const bool empty = g.metal_net == kNoNet && g.bridge_net == kNoNet && !g.silicon && !g.gate && !g.via && !g.port;
    // The loop walks the pair list, not the map, so erasing does not disturb it.
    if (empty) cells_.erase(it);
  }
}

// The ends must share a column or a row. From y = 2 to y = 5 it links 2, 3 and 4 northward, and
// the last link reaches 5. When a equals b no link is made, and the metal() call alone claims the
// cell.
void RouteGrid::line(Cell a, Cell b, uint32_t net) {
  metal(a, net);
  if (a.x == b.x) {
    const int32_t lo = std::min(a.y, b.y);
    const int32_t hi = std::max(a.y, b.y);
    for (int32_t y = lo; y < hi; ++y) link({a.x, y}, Direction::North, net);
  } else {
    const int32_t lo = std::min(a.x, b.x);
    const int32_t hi = std::max(a.x, b.x);
    for (int32_t x = lo; x < hi; ++x) link({x, a.y}, Direction::East, net);
  }
}

void RouteGrid::silicon(Cell c, SiliconKind kind, Connections connections) {
  GridCell& g = at(c);
  if (!g.silicon) g.silicon = SiliconTrace{kind, 0};
  if (g.silicon->kind != kind) g.gate = SiliconTrace{kind, 0xF0};  // a clash build() reports
  g.silicon->connections |= connections;
}

// Replaces whatever silicon and gate the cell had. The channel runs east-west and the gate is of
// the opposite kind, so a later silicon() call of the channel's kind adds connections, while one
// of the gate's kind counts as a clash.
void RouteGrid::transistor(Cell c, SiliconKind channel, Connections gate_side) {
  GridCell& g = at(c);
  g.silicon = SiliconTrace{channel, static_cast<Connections>(sim_core::cell::kEast | sim_core::cell::kWest)};
  g.gate = SiliconTrace{channel == SiliconKind::N ? SiliconKind::P : SiliconKind::N, gate_side};
}

sim_core::Expected<Board, std::string> RouteGrid::build() const {
  std::vector<std::pair<uint64_t, const GridCell*>> sorted;
  sorted.reserve(cells_.size());
  for (const auto& [k, cell] : cells_) sorted.emplace_back(k, &cell);
  // Ordering by key makes the paint order, and the fault reported first, independent of the map's
  // own order.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Board board;
  board.reserve(sorted.size());
  for (const auto& [k, g] : sorted) {
    const Cell c = cell_of(k);
    // Both marks are tested before the cell is painted, since they sit in fields that would
    // otherwise be painted as a real bridge or gate.
    if (g->bridge_net == kNoNet - 1) return sim_core::Unexpected{at_cell("three nets meet", c)};
    if (g->gate && g->gate->connections == 0xF0) return sim_core::Unexpected{at_cell("silicon kinds meet", c)};
    auto refused = [&](const sim_core::board::EditResult& r) -> std::optional<std::string> {
      if (r) return std::nullopt;
      return at_cell(r.error().debug_string(), c);
    };
    if (g->metal_net != kNoNet) {
      if (auto e = refused(board.paint_metal_trace(TraceStep{c, g->metal}))) return sim_core::Unexpected{*e};
    }
    if (g->bridge_net != kNoNet) {
      if (auto e = refused(board.paint_metal_bridge_trace(TraceStep{c, g->bridge}))) {
        return sim_core::Unexpected{*e};
      }
      // A bridge step of the metal's own axis merges into the metal: a short.
      const sim_core::board::BoardCell* now = board.get(c);
      if (now == nullptr || !now->metal_overlay) return sim_core::Unexpected{at_cell("two nets share a layer", c)};
    }
    if (g->silicon) {
      if (auto e = refused(board.paint_silicon_trace(g->silicon->kind, TraceStep{c, g->silicon->connections}))) {
        return sim_core::Unexpected{*e};
      }
    }
    if (g->gate) {
      if (auto e = refused(board.paint_silicon_trace(g->gate->kind, TraceStep{c, g->gate->connections}))) {
        return sim_core::Unexpected{*e};
      }
    }
    if (g->via) {
      if (auto e = refused(board.place_via(c))) return sim_core::Unexpected{*e};
    }
    if (g->port) {
      if (auto e = refused(board.set_port(c, *g->port))) return sim_core::Unexpected{*e};
    }
  }
  board.set_revision(0);
  return board;
}

}  // namespace sim_netlist
