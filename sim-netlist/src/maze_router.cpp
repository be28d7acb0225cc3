/*
 * Routes each net as a tree grown from its root, one pin at a time, with a weighted best-first
 * search over the grid. Searches read a flat copy of the grid, which has to be refreshed at both
 * ends of every link laid or removed. Each step laid is recorded per net, so that a net can be
 * taken up again. When a pin cannot be reached, nets near it are ripped up and queued again behind
 * the failed one, until all are routed or the budget of rip-ups is spent.
 */
#include "sim_netlist/maze_router.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace sim_netlist {

using sim_core::cell::Axis;
using sim_core::cell::axis_of;
using sim_core::cell::bit_of;
using sim_core::cell::is_straight;
using sim_core::cell::neighbor;
using sim_core::cell::opposite;

namespace {

// What a step costs: a cell the board does not have yet is area; reusing a cell (over
// silicon, or across another wire) is nearly free. Turns cost a little, since a turned
// wire can no longer be crossed.
constexpr uint32_t kNewCell = 3;
constexpr uint32_t kReusedCell = 1;
constexpr uint32_t kTurn = 2;
// The estimate is weighted above the cheapest step: the search heads for its pin
// instead of combing every equal detour.
constexpr uint32_t kEstimateWeight = 3;
// How far beyond the box of a net's tree and its next pin the first search looks, and
// the second when the first fails. Searches stay local, so that a pin walled in costs a
// rip-up rather than a search of the whole layout.
constexpr int32_t kWindowMargin = 12;
constexpr int32_t kWideWindowMargin = 48;
// One past the direction values 0 to 3, so a back pointer can say that its step began on the tree.
constexpr uint8_t kFromTree = 4;

constexpr Direction kDirections[] = {Direction::East, Direction::North, Direction::West, Direction::South};

Axis travel_axis(Direction d) {
  return d == Direction::East || d == Direction::West ? Axis::Horizontal : Axis::Vertical;
}

uint32_t distance(Cell a, Cell b) { return static_cast<uint32_t>(std::abs(a.x - b.x) + std::abs(a.y - b.y)); }

// How far around a pin that cannot be reached the nets are taken up; further each time
// the same net fails again.
constexpr int32_t kRipUpRadius = 3;

}  // namespace

// Bounds are inclusive, hence the + 1. The search arrays hold four entries per cell, one for each
// direction of arrival, because the cost of leaving a cell depends on how it was entered.
MazeRouter::MazeRouter(RouteGrid& grid, GridBounds bounds) : grid_(grid), bounds_(bounds) {
  width_ = static_cast<size_t>(bounds.x1 - bounds.x0 + 1);
  const size_t count = width_ * static_cast<size_t>(bounds.y1 - bounds.y0 + 1);
  cells_.assign(count, {});
  cost_.assign(count * 4, 0);
  seen_.assign(count * 4, 0);
  came_.assign(count * 4, 0);
  grid.for_each([&](Cell c, const GridCell&) {
    if (in_bounds(c)) refresh(index(c));
  });
}

// Copies only what the grid knows. Pins, reservations and tree stamps live in the cell state alone
// and survive a refresh.
void MazeRouter::refresh(size_t i) {
  CellState& s = cells_[i];
  const GridCell* g = grid_.find(cell_at(i));
  s.occupied = g != nullptr;
  s.metal_net = g != nullptr ? g->metal_net : kNoNet;
  s.metal = g != nullptr ? g->metal : 0;
  s.bridge_net = g != nullptr ? g->bridge_net : kNoNet;
  s.fixed = g != nullptr && (g->via || g->port.has_value());
}

void MazeRouter::pin(Cell c) {
  if (in_bounds(c)) cells_[index(c)].pinned = true;
}

void MazeRouter::reserve(Cell c, uint32_t net) {
  if (in_bounds(c)) cells_[index(c)].reserved_for = net;
}

// Cost for the net to step onto a cell while travelling in the given direction, or nothing if it
// may not. The target is accepted before any other test, so neither metal nor a reservation on the
// pin's cell can shut its own net out.
std::optional<uint32_t> MazeRouter::enter(size_t to, Direction d, uint32_t net, size_t target) const {
  const CellState& s = cells_[to];
  if (to == target) return 0;
  if (s.reserved_for != kNoNet && s.reserved_for != net) return std::nullopt;
  if (s.tree == tree_stamp_) return std::nullopt;  // the search starts from every tree cell anyway
  if (s.metal_net == kNoNet) return s.occupied ? kReusedCell : kNewCell;
  if (s.metal_net == net || s.bridge_net == net) return std::nullopt;  // the net's own cell-internal metal
  // Another net's wire can be crossed only at right angles, on a straight piece with no bridge,
  // via, port or pin: an east-west wire lets only north or south travel through.
  if (s.bridge_net != kNoNet || s.fixed || s.pinned || !is_straight(s.metal) || axis_of(s.metal) == travel_axis(d)) {
    return std::nullopt;
  }
  return kReusedCell;
}

// Returns nothing on success, or the net that failed once no rip-ups are left. The budget counts
// failed attempts, not nets taken up. On failure, nets already routed stay laid.
std::optional<uint32_t> MazeRouter::route_all(const std::vector<NetRequest>& nets, size_t rip_ups) {
  std::unordered_map<uint32_t, size_t> request_of;
  for (size_t i = 0; i < nets.size(); ++i) request_of[nets[i].net] = i;
  std::vector<uint32_t> failures(nets.size(), 0);
  std::deque<size_t> queue;
  for (size_t i = 0; i < nets.size(); ++i) queue.push_back(i);
  while (!queue.empty()) {
    const size_t i = queue.front();
    queue.pop_front();
    const auto stuck = route(nets[i]);
    if (!stuck) continue;
    // A failed route may have reached some of its pins; that partial metal goes before anything
    // else is tried.
    rip_up(nets[i].net);
    if (rip_ups == 0) return nets[i].net;
    --rip_ups;
    // The radius grows with each failure of the same net: 3, then 6, then 9 cells.
    const int32_t radius = kRipUpRadius * static_cast<int32_t>(1 + failures[i]++);
    std::vector<size_t> blockers;
    for (int32_t y = stuck->y - radius; y <= stuck->y + radius; ++y) {
      for (int32_t x = stuck->x - radius; x <= stuck->x + radius; ++x) {
        if (!in_bounds({x, y})) continue;
        const CellState& s = cells_[index({x, y})];
        for (const uint32_t other : {s.metal_net, s.bridge_net}) {
          const auto it = request_of.find(other);
          // Only metal laid by this router for a requested net may be removed. Ripping a net up
          // also drops it from the record, so one met again in a later cell is not queued twice.
          if (other == nets[i].net || it == request_of.end() || !laid_.count(other)) continue;
          rip_up(other);
          blockers.push_back(it->second);
        }
      }
    }
    // Pushed in reverse to keep the order in which they were found. The failed net then goes in
    // front of them, to claim the freed space first.
    for (auto it = blockers.rbegin(); it != blockers.rend(); ++it) queue.push_front(*it);
    queue.push_front(i);
  }
  return std::nullopt;
}

void MazeRouter::rip_up(uint32_t net) {
  const auto it = laid_.find(net);
  if (it == laid_.end()) return;
  for (auto step = it->second.rbegin(); step != it->second.rend(); ++step) {
    const Cell a = cell_at(step->first);
    grid_.unlink(a, step->second, net);
    refresh(step->first);
    refresh(index(neighbor(a, step->second)));
  }
  laid_.erase(it);
}

// Returns nothing when every pin is joined, otherwise the cell that could not be reached. Metal
// laid up to then is left for the caller to rip up.
std::optional<Cell> MazeRouter::route(const NetRequest& request) {
  const uint32_t net = request.net;
  const Cell root = request.root;
  std::vector<Cell> pins = request.pins;
  // A new stamp empties the previous tree without touching every cell.
  ++tree_stamp_;
  tree_.clear();
  if (!in_bounds(root)) return root;
  tree_box_ = {root.x, root.y, root.x, root.y};
  add_to_tree(index(root));
  // Nearest pins come first, so farther ones can branch from metal already laid; ties keep the
  // order of the request.
  std::stable_sort(pins.begin(), pins.end(), [&](Cell a, Cell b) { return distance(root, a) < distance(root, b); });
  for (const Cell pin : pins) {
    if (!in_bounds(pin)) return pin;
    const size_t target = index(pin);
    if (cells_[target].tree == tree_stamp_) continue;
    auto window = [&](int32_t margin) {
      return GridBounds{
          std::max(bounds_.x0, std::min(tree_box_.x0, pin.x) - margin),
          std::max(bounds_.y0, std::min(tree_box_.y0, pin.y) - margin),
          std::min(bounds_.x1, std::max(tree_box_.x1, pin.x) + margin),
          std::min(bounds_.y1, std::max(tree_box_.y1, pin.y) + margin),
      };
    };
    if (!search(net, target, window(kWindowMargin)) && !search(net, target, window(kWideWindowMargin))) {
      return pin;
    }
  }
  return std::nullopt;
}

void MazeRouter::add_to_tree(size_t i) {
  cells_[i].tree = tree_stamp_;
  tree_.push_back(i);
  const Cell c = cell_at(i);
  tree_box_ = {std::min(tree_box_.x0, c.x), std::min(tree_box_.y0, c.y), std::max(tree_box_.x1, c.x),
               std::max(tree_box_.y1, c.y)};
}

bool MazeRouter::search(uint32_t net, size_t target, const GridBounds& window) {
  ++search_stamp_;
  const Cell goal = cell_at(target);
  std::vector<Open>& open = open_;
  open.clear();
  auto offer = [&](size_t to, Direction d, uint32_t base, uint8_t came) {
    const Cell c = cell_at(to);
    if (!window.contains(c)) return;
    const auto step = enter(to, d, net, target);
    if (!step) return;
    const uint32_t cost = base + *step;
    // Cell and arrival direction packed together: cell 10 entered in direction 2 is state 42, and
    // 42 / 4 and 42 % 4 give them back.
    const uint32_t state = static_cast<uint32_t>(to * 4 + static_cast<size_t>(d));
    // A stamp from an earlier search counts as unvisited, so the arrays need no clearing. Within
    // this search only a strictly cheaper way replaces the known one.
    if (seen_[state] == search_stamp_ && cost_[state] <= cost) return;
    seen_[state] = search_stamp_;
    cost_[state] = cost;
    came_[state] = came;
    // A new cell five steps from the goal, entered straight from the tree, has cost 3 and ranks at
    // 3 + 3 * 5 = 18.
    open.push_back({cost + kEstimateWeight * distance(c, goal), cost, state});
    std::push_heap(open.begin(), open.end());
  };
  for (const size_t t : tree_) {
    const Cell c = cell_at(t);
    if (!window.contains(c) || !can_branch(cells_[t], net)) continue;
    for (const Direction d : kDirections) {
      const Cell next = neighbor(c, d);
      if (in_bounds(next)) offer(index(next), d, 0, kFromTree);
    }
  }
  while (!open.empty()) {
    std::pop_heap(open.begin(), open.end());
    const Open top = open.back();
    open.pop_back();
    if (cost_[top.state] != top.cost) continue;  // a cheaper way here came later
    const size_t at = top.state / 4;
    const auto in = static_cast<Direction>(top.state % 4);
    if (at == target) {
      // Back along the way the search came, laying metal from the tree to the pin.
      size_t cell = at;
      uint32_t state = top.state;
      std::vector<std::pair<size_t, Direction>> steps;
      while (true) {
        const auto d = static_cast<Direction>(state % 4);
        const size_t from = index(neighbor(cell_at(cell), opposite(d)));
        steps.emplace_back(from, d);
        const uint8_t came = came_[state];
        if (came == kFromTree) break;
        cell = from;
        state = static_cast<uint32_t>(from * 4 + came);
      }
      // The steps were gathered from the pin backwards, so they are laid in reverse, from the tree
      // outwards.
      for (auto it = steps.rbegin(); it != steps.rend(); ++it) lay(net, it->first, it->second);
      for (const auto& [from, d] : steps) {
        const size_t to = index(neighbor(cell_at(from), d));
        if (cells_[to].tree != tree_stamp_) add_to_tree(to);
      }
      return true;
    }
    const bool crossing = cells_[at].metal_net != net && cells_[at].metal_net != kNoNet;
    const Cell here = cell_at(at);
    for (const Direction d : kDirections) {
      // No doubling back, and a wire on top of another net's must leave the cell the way it
      // entered.
      if (d == opposite(in) || (crossing && d != in)) continue;
      const Cell next = neighbor(here, d);
      if (!in_bounds(next)) continue;
      offer(index(next), d, top.cost + (d == in ? 0 : kTurn), static_cast<uint8_t>(in));
    }
  }
  return false;
}

void MazeRouter::lay(uint32_t net, size_t from, Direction d) {
  const Cell a = cell_at(from);
  grid_.link(a, d, net);
  refresh(from);
  refresh(index(neighbor(a, d)));
  laid_[net].emplace_back(from, d);
}

}  // namespace sim_netlist
