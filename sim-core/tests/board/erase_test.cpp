/*
 * Tests what remains after layers, ports or whole cells are erased. Removing a trace also clears
 * the neighbours' bits that pointed at it, and a cell left with nothing disappears from the board.
 * A call that changes something raises the revision by one, however many cells it touches; a call
 * that finds nothing to erase succeeds, reports false and leaves the revision alone.
 */
#include <gtest/gtest.h>

#include "board_test_util.h"

namespace sim_core::board::testing {
namespace {

constexpr uint8_t kN = static_cast<uint8_t>(SiliconKind::N);
constexpr uint8_t kP = static_cast<uint8_t>(SiliconKind::P);

// A transistor: N primary running east-west, P overlay north-south.
Board transistor_board() {
  Board b;
  silicon(b, SiliconKind::N, 0, 0, EW);
  silicon(b, SiliconKind::P, 0, 0, NS);
  return b;
}

TEST(EraseLayerTest, SiliconOfATransistor) {
  Board erase_n = transistor_board();
  // Erasing the primary N can't leave an overlay without a primary, so P moves into the primary
  // slot and keeps its own connections.
  expect_changed(erase_n.erase_layer({0, 0}, EraseTarget::Silicon, kN), true);
  const BoardCell& promoted = *erase_n.get({0, 0});
  EXPECT_EQ(promoted.silicon_primary->kind, SiliconKind::P);
  EXPECT_EQ(promoted.silicon_primary->connections, NS);
  EXPECT_FALSE(promoted.silicon_overlay);

  Board erase_p = transistor_board();
  // Erasing the overlay needs no such move: N stays where it was.
  expect_changed(erase_p.erase_layer({0, 0}, EraseTarget::Silicon, kP), true);
  const BoardCell& kept = *erase_p.get({0, 0});
  EXPECT_EQ(kept.silicon_primary->kind, SiliconKind::N);
  EXPECT_EQ(kept.silicon_primary->connections, EW);
  EXPECT_FALSE(kept.silicon_overlay);
}

TEST(EraseLayerTest, MetalOfAViaCellClearsTheVia) {
  Board b;
  metal(b, 0, 0, kEast);
  silicon(b, SiliconKind::N, 0, 0, kWest);
  via(b, 0, 0);
  // The via can't outlive the metal it joins to the silicon, so it goes too, while the silicon
  // keeps its connection.
  expect_changed(b.erase_layer({0, 0}, EraseTarget::Metal, 0), true);
  const BoardCell& cell = *b.get({0, 0});
  EXPECT_FALSE(cell.via);
  EXPECT_FALSE(cell.metal);
  EXPECT_EQ(cell.silicon_primary->connections, kWest);
}

TEST(EraseLayerTest, EachTargetAgreesWithEraseWouldChange) {
  struct Case {
    const char* name;
    EraseTarget target;
    // Read according to the target: a SiliconKind for silicon, a PortKind for ports, and 0 for the
    // targets that have no kind.
    uint8_t kind;
    bool changes;
  };
  // The fixture cell has metal with a bridge and an input port; its neighbour has a via.
  const Case cases[] = {
      {"metal", EraseTarget::Metal, 0, true},
      {"bridge", EraseTarget::MetalBridge, 0, true},
      {"silicon absent", EraseTarget::Silicon, kN, false},
      {"via absent", EraseTarget::Via, 0, false},
      {"port of another kind", EraseTarget::Port, static_cast<uint8_t>(PortKind::Clock), false},
      {"port of its kind", EraseTarget::Port, static_cast<uint8_t>(PortKind::Input), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh board, so one erasure can't affect the next.
    Board b;
    metal(b, 0, 0, EW);
    bridge(b, 0, 0, NS);
    port(b, 0, 0, PortKind::Input, "A");
    const uint64_t revision = b.revision();
    EXPECT_EQ(b.erase_would_change({0, 0}, c.target, c.kind), c.changes);
    expect_changed(b.erase_layer({0, 0}, c.target, c.kind), c.changes);
    // The revision was taken before erase_would_change, so this also shows that asking leaves the
    // board unmodified: the two calls together add one at most.
    EXPECT_EQ(b.revision(), revision + (c.changes ? 1 : 0));
  }
  Board empty;
  EXPECT_FALSE(empty.erase_would_change({0, 0}, EraseTarget::Metal, 0));
  expect_changed(empty.erase_layer({0, 0}, EraseTarget::Metal, 0), false);
}

TEST(EraseLayerTest, BridgeLeavesMetalAndTrimsNeighbours) {
  Board b;
  metal(b, 0, 0, EW);
  bridge(b, 0, 0, NS);
  metal(b, 0, 1, kSouth);
  metal(b, 1, 0, kWest);
  // The north neighbour was linked to the bridge and the east one to the metal underneath, so just
  // the first link is cut.
  expect_changed(b.erase_layer({0, 0}, EraseTarget::MetalBridge, 0), true);
  EXPECT_EQ(metal_of(b, 0, 1), 0);      // lost its bit back, kept as a dot
  EXPECT_EQ(metal_of(b, 1, 0), kWest);  // still linked to the metal
}

TEST(EraseLayerTest, MiddleOfALineLeavesTwoStubs) {
  Board b;
  metal(b, 0, 0, kEast);
  metal(b, 1, 0, EW);
  metal(b, 2, 0, kWest);
  expect_changed(b.erase_layer({1, 0}, EraseTarget::Metal, 0), true);
  // The cell held nothing but metal, so its entry is gone, whereas the two ends remain as metal
  // with no connections.
  EXPECT_EQ(b.get({1, 0}), nullptr);
  EXPECT_EQ(metal_of(b, 0, 0), 0);
  EXPECT_EQ(metal_of(b, 2, 0), 0);
}

TEST(EraseLayerTest, PruningNormalisesTheNeighbour) {
  // The neighbour's metal loses its only bit; its bridge then becomes its metal.
  Board b;
  metal(b, 0, 0, kEast);
  metal(b, 1, 0, kWest);
  bridge(b, 1, 0, NS);
  // With no bridge, the neighbour would have stayed as a dot, like the stubs in the line test
  // above.
  expect_changed(b.erase_layer({0, 0}, EraseTarget::Metal, 0), true);
  const BoardCell& n = *b.get({1, 0});
  EXPECT_EQ(n.metal->connections, NS);
  EXPECT_FALSE(n.metal_overlay);
}

TEST(RemovePortTest, RemovesAnyKind) {
  Board b;
  port(b, 0, 0, PortKind::PowerHigh, "VCC");
  metal(b, 0, 0, kEast);
  expect_changed(b.remove_port({0, 0}), true);
  // The metal keeps this cell on the board, so get() still returns it and the port can be
  // inspected.
  EXPECT_FALSE(b.get({0, 0})->port);
  expect_changed(b.remove_port({0, 0}), false);
  expect_changed(b.remove_port({5, 5}), false);
  port(b, 3, 0, PortKind::Clock, "C");
  expect_changed(b.remove_port({3, 0}), true);
  EXPECT_EQ(b.get({3, 0}), nullptr);  // nothing else was there
}

TEST(DeleteCellsTest, RepeatsAndUnoccupiedCellsAdvanceRevisionOnce) {
  Board b;
  metal(b, 0, 0, kEast);
  metal(b, 1, 0, EW);
  metal(b, 2, 0, kWest);
  const uint64_t revision = b.revision();
  // The repeated (0,0) and the unoccupied (7,7) are neither refused nor counted. Of the three
  // metal cells (2,0) survives, without its west bit because (1,0) is gone.
  expect_changed(b.apply_edit(edits::DeleteCells{{at(0, 0), at(0, 0), at(1, 0), at(7, 7)}}), true);
  EXPECT_EQ(b.revision(), revision + 1);
  EXPECT_EQ(b.size(), 1u);
  EXPECT_EQ(metal_of(b, 2, 0), 0);
  expect_changed(b.apply_edit(edits::DeleteCells{{at(7, 7)}}), false);
  EXPECT_EQ(b.revision(), revision + 1);
}

}  // namespace
}  // namespace sim_core::board::testing
