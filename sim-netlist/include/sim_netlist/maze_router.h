#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "sim_netlist/route_grid.h"

// Nets wired on the grid one at a time by an A* search over the cells (a Lee-style maze
// router), in metal. A wire may run over any cell that has no metal yet (over a cell's
// silicon it costs no new cell), and may cross another net's straight metal at right
// angles, as a metal bridge; it never turns, branches or ends in a crossing, so every
// crossing stays one the board accepts. Cells the search has to add cost more than cells
// it reuses, so wires bunch over what is already there.
namespace sim_netlist {

struct GridBounds {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;  // inclusive
  int32_t y1 = 0;  // inclusive
  bool contains(Cell c) const { return c.x >= x0 && c.x <= x1 && c.y >= y0 && c.y <= y1; }
};

class MazeRouter {
 public:
  // The cells already drawn in `grid` are what wires run over or cross; no wire leaves
  // `bounds`.
  MazeRouter(RouteGrid& grid, GridBounds bounds);

  // A cell of `net`'s metal that no other wire may cross (a pin or a port): the net
  // branches from it freely.
  void pin(Cell c);
  // A cell only `net` may use: the way into a pin, kept free so that the pin is never
  // walled in.
  void reserve(Cell c, uint32_t net);

  struct NetRequest {
    uint32_t net = 0;
    Cell root;
    std::vector<Cell> pins;  // each already carrying the net's metal
  };
  // Wires every net in turn: each pin is joined to the tree grown from the root, nearest
  // first. A net that finds no way to a pin takes up the nets wired around that pin and
  // goes again, and they go again after it (rip-up and reroute), at most `rip_ups` times
  // in all. The net that could not be wired, if any.
  std::optional<uint32_t> route_all(const std::vector<NetRequest>& nets, size_t rip_ups);

 private:
  struct CellState {
    uint32_t metal_net = kNoNet;
    uint32_t bridge_net = kNoNet;
    uint32_t reserved_for = kNoNet;
    uint32_t tree = 0;  // the stamp of the net whose tree holds the cell
    Connections metal = 0;
    bool occupied = false;
    bool fixed = false;   // a via or a port
    bool pinned = false;  // a pin
  };
  struct Open {
    uint32_t estimate;
    uint32_t cost;
    uint32_t state;
    // A min-heap on the estimate; among equals the deeper search first.
    bool operator<(const Open& o) const { return estimate != o.estimate ? estimate > o.estimate : cost < o.cost; }
  };

  bool in_bounds(Cell c) const { return bounds_.contains(c); }
  size_t index(Cell c) const {
    return static_cast<size_t>(c.y - bounds_.y0) * width_ + static_cast<size_t>(c.x - bounds_.x0);
  }
  Cell cell_at(size_t i) const {
    return {bounds_.x0 + static_cast<int32_t>(i % width_), bounds_.y0 + static_cast<int32_t>(i / width_)};
  }
  bool can_branch(const CellState& s, uint32_t net) const { return s.metal_net == net && s.bridge_net == kNoNet; }
  // Joins the request's pins; the pin that could not be reached, if any.
  std::optional<Cell> route(const NetRequest& request);
  void rip_up(uint32_t net);
  // Reads a cell back from the grid after the grid changed it.
  void refresh(size_t i);
  // The cost of entering the cell at `to` while travelling `d`, or nothing.
  std::optional<uint32_t> enter(size_t to, Direction d, uint32_t net, size_t target) const;
  bool search(uint32_t net, size_t target, const GridBounds& window);
  void lay(uint32_t net, size_t from, Direction d);
  void add_to_tree(size_t i);

  RouteGrid& grid_;
  GridBounds bounds_;
  size_t width_ = 0;
  std::vector<CellState> cells_;
  // Per search state (a cell and the direction the wire entered it in).
  std::vector<uint32_t> cost_;
  std::vector<uint32_t> seen_;
  std::vector<uint8_t> came_;
  uint32_t search_stamp_ = 0;
  uint32_t tree_stamp_ = 0;
  std::vector<size_t> tree_;
  GridBounds tree_box_;
  std::vector<Open> open_;
  // Per net wired: every link laid, in order.
  std::unordered_map<uint32_t, std::vector<std::pair<size_t, Direction>>> laid_;
};

}  // namespace sim_netlist
