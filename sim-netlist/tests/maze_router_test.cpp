#include <gtest/gtest.h>

#include "sim_core/electrical/electrical.h"
#include "sim_netlist/maze_router.h"

namespace sim_netlist {
namespace {

using sim_core::cell::kEast;
using sim_core::cell::kNorth;
using sim_core::cell::kSouth;
using sim_core::cell::kWest;

uint32_t metal_net(const sim_core::electrical::ElectricalState& state, Cell c) {
  const auto* compiled = state.compiled->find(c);
  return compiled != nullptr ? compiled->metal_net : UINT32_MAX;
}

// A wire across another net's straight metal becomes a bridge over it: one cell, two
// nets, and the board accepts it.
TEST(MazeRouter, CrossesStraightMetalAsABridge) {
  RouteGrid grid;
  grid.line({2, 0}, {2, 4}, 1);
  grid.metal({0, 2}, 2);
  grid.metal({4, 2}, 2);
  MazeRouter router(grid, GridBounds{0, 2, 4, 2});
  router.pin({0, 2});
  router.pin({4, 2});
  EXPECT_FALSE(router.route_all({{2, {0, 2}, {{4, 2}}}}, 0));
  auto board = grid.build();
  ASSERT_TRUE(board) << board.error();
  const auto* crossing = board->get({2, 2});
  ASSERT_NE(crossing, nullptr);
  ASSERT_TRUE(crossing->metal && crossing->metal_overlay);
  EXPECT_EQ(crossing->metal->connections, kNorth | kSouth);
  EXPECT_EQ(crossing->metal_overlay->connections, kEast | kWest);
  sim_core::electrical::ElectricalState state;
  state.ensure_compiled(*board);
  EXPECT_NE(metal_net(state, {2, 3}), metal_net(state, {1, 2}));
  EXPECT_EQ(metal_net(state, {0, 2}), metal_net(state, {4, 2}));
}

// A pin that no wire can reach (its only way is another net's) is reported, whatever
// the rip-ups allowed, and nothing of the net is left behind.
TEST(MazeRouter, ReportsAPinItCannotReach) {
  RouteGrid grid;
  grid.metal({0, 0}, 3);
  grid.metal({2, 0}, 3);
  MazeRouter router(grid, GridBounds{0, 0, 2, 0});
  router.pin({0, 0});
  router.pin({2, 0});
  router.reserve({1, 0}, 9);
  const auto failed = router.route_all({{3, {0, 0}, {{2, 0}}}}, 4);
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, 3u);
  EXPECT_EQ(grid.find({1, 0}), nullptr);
}

// Three nets that must cross one another: all are wired, each stays one net of its own.
TEST(MazeRouter, WiresNetsThatMustCrossEachOther) {
  RouteGrid grid;
  for (const auto& [net, a, b] : {std::tuple{1u, Cell{0, 3}, Cell{6, 3}}, std::tuple{2u, Cell{3, 0}, Cell{3, 6}},
                                  std::tuple{3u, Cell{0, 5}, Cell{6, 1}}}) {
    grid.metal(a, net);
    grid.metal(b, net);
  }
  MazeRouter router(grid, GridBounds{0, 0, 6, 6});
  for (const Cell c : {Cell{0, 3}, Cell{6, 3}, Cell{3, 0}, Cell{3, 6}, Cell{0, 5}, Cell{6, 1}}) router.pin(c);
  EXPECT_FALSE(router.route_all({{1, {0, 3}, {{6, 3}}}, {2, {3, 0}, {{3, 6}}}, {3, {0, 5}, {{6, 1}}}}, 8));
  auto board = grid.build();
  ASSERT_TRUE(board) << board.error();
  sim_core::electrical::ElectricalState state;
  state.ensure_compiled(*board);
  auto net = [&](Cell c) { return metal_net(state, c); };
  EXPECT_NE(net({0, 3}), net({3, 0}));
  EXPECT_NE(net({0, 3}), net({0, 5}));
  EXPECT_NE(net({3, 0}), net({0, 5}));
  EXPECT_EQ(net({0, 3}), net({6, 3}));
  EXPECT_EQ(net({3, 0}), net({3, 6}));
  EXPECT_EQ(net({0, 5}), net({6, 1}));
}

}  // namespace
}  // namespace sim_netlist
