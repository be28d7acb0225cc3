/*
 * Paints boards small enough to count by hand, compiles each one and compares the nets, devices,
 * ports and outcome with what the drawing must give. nets_of leads from a coordinate to its net
 * numbers, and two cells are joined exactly when those numbers are equal. The outcome tests
 * compile one ElectricalState repeatedly, because the answer depends on what it compiled before.
 * The union-find is tested by itself, without a board.
 */
#include <gtest/gtest.h>

#include "circuits.h"
#include "electrical/union_find.h"

namespace sim_core::board::testing {
namespace {

using electrical::CompileOutcome;
using electrical::ElectricalState;
using electrical::kNoNet;

// A missing cell fails the test without ending it, so a static default cell is returned: the
// caller can still read its fields, and the reference stays valid after the return.
const electrical::CompiledCell& nets_of(const ElectricalState& e, int32_t x, int32_t y) {
  const electrical::CompiledCell* c = e.compiled->find({x, y});
  EXPECT_NE(c, nullptr) << x << "," << y;
  static const electrical::CompiledCell none;
  return c ? *c : none;
}

// The east bit of (0,0) needs the west bit of (1,0) in answer. In the second board (1,0) points
// north at an empty cell, so the two cells stay two nets.
TEST(CompileTest, MetalJoinsOnlyWithABitBack) {
  Board joined;
  metal(joined, 0, 0, kEast);
  metal(joined, 1, 0, kWest);
  ElectricalState e;
  EXPECT_EQ(e.ensure_compiled(joined), CompileOutcome::FirstCompile);
  EXPECT_EQ(e.compiled->net_count, 1u);

  Board one_sided;
  metal(one_sided, 0, 0, kEast);
  metal(one_sided, 1, 0, kNorth);
  ElectricalState f;
  f.ensure_compiled(one_sided);
  EXPECT_EQ(f.compiled->net_count, 2u);
}

// East of kMax is kMin, and north of kMax is kMin too. The three metal cells form one net and the
// two silicon cells at x = 7 the other.
TEST(CompileTest, NeighboursWrapAtTheEndsOfTheRange) {
  constexpr int32_t kMax = 2147483647;
  // Written this way because 2147483648 does not fit in int32_t, so the minimum cannot be had by
  // negating it.
  constexpr int32_t kMin = -kMax - 1;
  Board b;
  metal(b, kMax, 5, kEast);
  metal(b, kMin, 5, kWest | kSouth);
  metal(b, kMin, 4, kNorth);
  silicon(b, SiliconKind::P, 7, kMax, kNorth);
  silicon(b, SiliconKind::P, 7, kMin, kSouth);
  ElectricalState e;
  e.ensure_compiled(b);
  EXPECT_EQ(e.compiled->net_count, 2u);
  EXPECT_EQ(nets_of(e, kMax, 5).metal_net, nets_of(e, kMin, 4).metal_net);
  EXPECT_EQ(nets_of(e, 7, kMax).silicon_net, nets_of(e, 7, kMin).silicon_net);
}

// The centre cell carries two nets at once: metal_net for the west-east line and bridge_net for
// the north-south one.
TEST(CompileTest, CrossingKeepsItsTwoLinesApart) {
  Board b;
  metal_path(b, {at(-1, 0), at(0, 0), at(1, 0)});
  metal(b, 0, 1, kSouth);
  bridge(b, 0, 0, NS);
  metal(b, 0, -1, kNorth);
  ElectricalState e;
  e.ensure_compiled(b);
  EXPECT_EQ(e.compiled->net_count, 2u);
  const auto& centre = nets_of(e, 0, 0);
  EXPECT_EQ(nets_of(e, -1, 0).metal_net, centre.metal_net);
  EXPECT_EQ(nets_of(e, 1, 0).metal_net, centre.metal_net);
  EXPECT_EQ(nets_of(e, 0, 1).metal_net, centre.bridge_net);
  EXPECT_EQ(nets_of(e, 0, -1).metal_net, centre.bridge_net);
  EXPECT_NE(centre.metal_net, centre.bridge_net);
}

// The facing bits answer each other, yet N and P do not join. In the second board the arms lead to
// empty cells, so only the via can make metal and silicon one net.
TEST(CompileTest, SiliconKindsStayApartAndViasJoin) {
  Board b;
  silicon(b, SiliconKind::N, 0, 0, kEast);
  silicon(b, SiliconKind::P, 1, 0, kWest);
  ElectricalState e;
  e.ensure_compiled(b);
  EXPECT_EQ(e.compiled->net_count, 2u);

  Board v;
  metal(v, 0, 0, kEast);
  silicon(v, SiliconKind::N, 0, 0, kWest);
  via(v, 0, 0);
  ElectricalState f;
  f.ensure_compiled(v);
  EXPECT_EQ(f.compiled->net_count, 1u);
  EXPECT_EQ(nets_of(f, 0, 0).metal_net, nets_of(f, 0, 0).silicon_net);
}

// The N line is the channel and is cut at the transistor cell: its west half, its east half and
// the P gate arriving from the north make the three nets.
TEST(CompileTest, TransistorCellFormsADevice) {
  Board b;
  silicon_path(b, SiliconKind::N, {at(-1, 0), at(0, 0), at(1, 0)});
  silicon_path(b, SiliconKind::P, {at(0, 1), at(0, 0)});
  ElectricalState e;
  e.ensure_compiled(b);
  ASSERT_EQ(e.compiled->net_count, 3u);
  ASSERT_EQ(e.compiled->devices.size(), 1u);
  const electrical::Device& d = e.compiled->devices[0];
  EXPECT_EQ(d.a, nets_of(e, -1, 0).silicon_net);
  EXPECT_EQ(d.b, nets_of(e, 1, 0).silicon_net);
  EXPECT_EQ(d.gate, nets_of(e, 0, 1).silicon_net);
  EXPECT_EQ(d.active, 1);
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, 0);
  EXPECT_EQ(nets_of(e, 0, 0).gate_net, d.gate);
  EXPECT_EQ(nets_of(e, 0, 0).device, 0u);
}

// The P channel has no east half, so there is nothing to switch between, though the gate still
// gets its net.
TEST(CompileTest, HalfAChannelFormsNoDevice) {
  Board b;
  silicon_path(b, SiliconKind::P, {at(-1, 0), at(0, 0)});
  silicon(b, SiliconKind::N, 0, 0, NS);
  ElectricalState e;
  e.ensure_compiled(b);
  EXPECT_TRUE(e.compiled->devices.empty());
  EXPECT_EQ(e.compiled->net_count, 2u);  // the west half with its neighbour, and the gate
  EXPECT_NE(nets_of(e, 0, 0).gate_net, kNoNet);
  // kNoNet also marks an absent device index.
  EXPECT_EQ(nets_of(e, 0, 0).device, kNoNet);
}

// The port at (0,0) is dropped, and with no other layer there the cell gets no compiled entry at
// all.
TEST(CompileTest, PortsNeedMetal) {
  Board b;
  port(b, 0, 0, PortKind::Input, "A");
  port(b, 1, 0, PortKind::Output, "Q");
  metal(b, 1, 0, 0);
  ElectricalState e;
  e.ensure_compiled(b);
  ASSERT_EQ(e.compiled->ports.size(), 1u);
  EXPECT_EQ(e.compiled->ports[0].label, "Q");
  EXPECT_EQ(e.compiled->find({0, 0}), nullptr);
}

// Rows go by ascending y, then x within a row, whatever the painting order: (7,-4), (-2,3), (5,3).
TEST(CompileTest, NetsAreNumberedInRowOrder) {
  Board b;
  metal(b, 5, 3, 0);
  metal(b, -2, 3, 0);
  metal(b, 7, -4, 0);
  ElectricalState e;
  e.ensure_compiled(b);
  EXPECT_EQ(nets_of(e, 7, -4).metal_net, 0u);
  EXPECT_EQ(nets_of(e, -2, 3).metal_net, 1u);
  EXPECT_EQ(nets_of(e, 5, 3).metal_net, 2u);
}

TEST(CompileTest, OutcomesAcrossEdits) {
  Board b;
  const Inverter inv = p_inverter(b, 0, 0);
  const Cell input_port = at(inv.input.x, inv.input.y + 1);
  metal_path(b, {inv.input, input_port});
  port(b, input_port.x, input_port.y, PortKind::Input, "A");
  ElectricalState e;
  EXPECT_EQ(e.ensure_compiled(b), CompileOutcome::FirstCompile);
  EXPECT_EQ(e.ensure_compiled(b), CompileOutcome::UpToDate);
  e.settle_if_needed(b);
  e.levels[0] = 1;  // a marker the next compile must keep or drop
  const std::vector<uint8_t> levels = e.levels;

  // Switching the input changes only the port record, not nets or devices, so the levels survive
  // with the marker.
  ASSERT_TRUE(b.set_port(input_port, Port{PortKind::Input, "A", true}).has_value());
  EXPECT_EQ(e.ensure_compiled(b), CompileOutcome::Preserved);
  EXPECT_EQ(e.levels, levels);

  // A lone dot adds a net, so both vectors start again at zero in the new sizes.
  metal(b, 20, 20, 0);
  EXPECT_EQ(e.ensure_compiled(b), CompileOutcome::Reset);
  EXPECT_EQ(e.levels, std::vector<uint8_t>(e.compiled->net_count, 0));
  EXPECT_EQ(e.conduction, std::vector<uint8_t>(e.compiled->devices.size(), 0));
}

TEST(CompileTest, PreservedAfterInsertionOrderChanges) {
  // Same circuit, different edit histories: the cell map's layout differs, the
  // numbering must not.
  Board a;
  Board b;
  for (int32_t x = 0; x < 40; ++x) metal(a, x, 0, 0);
  for (int32_t x = 39; x >= 0; --x) metal(b, x, 0, 0);
  // The revisions must differ, or the second compile could answer UpToDate without looking at the
  // cells.
  b.set_revision(a.revision() + 1);
  ElectricalState e;
  e.ensure_compiled(a);
  EXPECT_EQ(e.ensure_compiled(b), CompileOutcome::Preserved);
}

// The last unite brings 1 into the set {3, 4, 5}, so the root must drop from 3 to 1 for members
// joined earlier as well; 0 and 2 remain their own roots.
TEST(UnionFindTest, RootIsTheSmallestMember) {
  electrical::UnionFind uf;
  uf.reset(6);
  uf.unite(5, 3);
  uf.unite(3, 4);
  uf.unite(4, 1);
  EXPECT_EQ(uf.find(5), 1u);
  EXPECT_EQ(uf.find(3), 1u);
  EXPECT_EQ(uf.find(0), 0u);
  EXPECT_EQ(uf.find(2), 2u);
}

}  // namespace
}  // namespace sim_core::board::testing
