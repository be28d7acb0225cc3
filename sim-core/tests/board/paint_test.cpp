/*
 * Exercises the edits that build up single board cells: metal strokes, bridges over metal, silicon
 * strokes, vias and ports. Each edit ends in one of three ways: it changed the board, it succeeded
 * without changing anything, or it was refused with an error kind and the cell's coordinates. The
 * tests tell these apart and also check that no-ops and refusals leave cells and the revision
 * counter as they were. Connections are bit sets, so strokes merge by adding directions, and most
 * rules turn on whether a step lies along the east-west or the north-south axis.
 */
#include <gtest/gtest.h>

#include "board_test_util.h"

namespace sim_core::board::testing {
namespace {

using K = BoardEditError::Kind;

TEST(PaintMetalTest, StrokeBitsOnBothSidesAndOneSidedBits) {
  Board b;
  expect_changed(b.paint_metal_trace({at(0, 0), kEast}), true);
  EXPECT_EQ(metal_of(b, 0, 0), kEast);
  EXPECT_EQ(b.get({1, 0}), nullptr);  // a one-sided bit creates nothing next door
  expect_changed(b.paint_metal_trace({at(1, 0), kWest}), true);
  EXPECT_EQ(metal_of(b, 1, 0), kWest);
  expect_changed(b.paint_metal_trace({at(1, 0), kWest}), false);
  // Three strokes succeeded but the last added no new bit, so only two of them count as revisions.
  EXPECT_EQ(b.revision(), 2u);
}

TEST(PaintMetalTest, CornerOnEmptyCellButIgnoredOnCrossing) {
  Board b;
  expect_changed(b.paint_metal_trace({at(0, 0), kEast | kNorth}), true);
  EXPECT_EQ(metal_of(b, 0, 0), kEast | kNorth);

  // With a bridge in place there are two traces, and a corner step belongs to neither axis. The
  // metal tool treats it, like an empty step, as a successful no-op; the bridge tool refuses both
  // on such a cell.
  metal(b, 5, 0, EW);
  bridge(b, 5, 0, NS);
  const uint64_t revision = b.revision();
  expect_changed(b.paint_metal_trace({at(5, 0), kEast | kNorth}), false);
  expect_changed(b.paint_metal_trace({at(5, 0), 0}), false);
  EXPECT_EQ(b.revision(), revision);
}

TEST(PaintMetalTest, OnCrossingMergesIntoTheTraceOfTheSameAxis) {
  Board b;
  metal(b, 0, 0, kEast);
  bridge(b, 0, 0, kNorth);
  // The tool picks the layer by axis: west joins the metal that held only east, while south joins
  // the bridge that held only north.
  expect_changed(b.paint_metal_trace({at(0, 0), kWest}), true);
  expect_changed(b.paint_metal_trace({at(0, 0), kSouth}), true);
  EXPECT_EQ(b.get({0, 0})->metal->connections, EW);
  EXPECT_EQ(b.get({0, 0})->metal_overlay->connections, NS);
}

TEST(PaintBridgeTest, Cases) {
  struct Case {
    const char* name;
    Connections metal;
    bool add_via;
    bool add_port;
    Connections step;
    bool accepted;
  };
  // The last two rows use the same straight metal and crossing step as the accepted first row, so
  // the via or the port alone causes the refusal.
  const Case cases[] = {
      {"crosses straight metal", EW, false, false, NS, true},
      {"metal bends", kEast | kNorth, false, false, NS, false},
      {"same axis as metal", EW, false, false, kEast, false},
      {"via cell", EW, true, false, NS, false},
      {"port cell", EW, false, true, NS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    metal(b, 0, 0, c.metal);
    if (c.add_via) {
      // A via needs silicon as well as metal; a silicon trace with no connections is enough.
      silicon(b, SiliconKind::N, 0, 0, 0);
      via(b, 0, 0);
    }
    if (c.add_port) port(b, 0, 0, PortKind::Output, "Q");
    // Copied by value, so the comparison after a refusal covers every layer of the cell as it was
    // before the edit.
    const BoardCell before = *b.get({0, 0});
    const EditResult result = b.paint_metal_bridge_trace({at(0, 0), c.step});
    if (c.accepted) {
      expect_changed(result, true);
      EXPECT_EQ(b.get({0, 0})->metal_overlay->connections, c.step);
    } else {
      expect_refused(result, refusal(K::InvalidMetalOverlay, 0, 0));
      EXPECT_EQ(*b.get({0, 0}), before);
    }
  }
}

TEST(PaintBridgeTest, NeedsMetalUnderneath) {
  Board b;
  expect_refused(b.paint_metal_bridge_trace({at(2, 3), NS}), refusal(K::InvalidMetalOverlay, 2, 3));
  EXPECT_EQ(b.size(), 0u);
  // The cell now exists but holds only silicon, which shows that the rule asks for metal and not
  // merely for an occupied cell.
  silicon(b, SiliconKind::P, 2, 3, EW);
  expect_refused(b.paint_metal_bridge_trace({at(2, 3), NS}), refusal(K::InvalidMetalOverlay, 2, 3));
}

TEST(PaintBridgeTest, EmptyStepMergesIntoPlainMetal) {
  Board b;
  metal(b, 0, 0, EW);
  expect_changed(b.paint_metal_bridge_trace({at(0, 0), 0}), false);
  // A mixed step merges too, even though it bends the metal.
  expect_changed(b.paint_metal_bridge_trace({at(0, 0), kEast | kNorth}), true);
  // The north bit landed in the metal trace and no overlay was made. A step purely along the
  // metal's own axis is refused instead, as the "same axis as metal" case shows.
  EXPECT_EQ(metal_of(b, 0, 0), EW | kNorth);
  EXPECT_FALSE(b.get({0, 0})->metal_overlay);
}

TEST(PaintBridgeTest, OnCrossing) {
  Board b;
  metal(b, 0, 0, kEast);
  bridge(b, 0, 0, kNorth);
  expect_changed(b.paint_metal_bridge_trace({at(0, 0), kSouth}), true);  // extends the bridge
  expect_changed(b.paint_metal_bridge_trace({at(0, 0), kWest}), true);   // extends the metal
  expect_refused(b.paint_metal_bridge_trace({at(0, 0), 0}), refusal(K::InvalidMetalOverlay, 0, 0));
  expect_refused(b.paint_metal_bridge_trace({at(0, 0), kEast | kNorth}), refusal(K::InvalidMetalOverlay, 0, 0));
  EXPECT_EQ(b.get({0, 0})->metal->connections, EW);
  EXPECT_EQ(b.get({0, 0})->metal_overlay->connections, NS);
}

TEST(PaintSiliconTest, TransistorRules) {
  struct Case {
    const char* name;
    SiliconKind first_kind;
    Connections first;
    SiliconKind second_kind;
    Connections second;
    bool accepted;
  };
  // A second kind is accepted only as a straight, non-empty trace at right angles to a straight
  // primary. The last row has no second kind: north simply joins the N trace, bend and all.
  const Case cases[] = {
      {"P crosses straight N", SiliconKind::N, EW, SiliconKind::P, NS, true},
      {"same axis", SiliconKind::N, EW, SiliconKind::P, kEast, false},
      {"primary bends", SiliconKind::N, kEast | kNorth, SiliconKind::P, NS, false},
      {"crossing trace bends", SiliconKind::N, EW, SiliconKind::P, kNorth | kEast, false},
      {"empty crossing trace", SiliconKind::N, EW, SiliconKind::P, 0, false},
      {"same kind branches freely", SiliconKind::N, EW, SiliconKind::N, kNorth, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    silicon(b, c.first_kind, 0, 0, c.first);
    const EditResult result = b.paint_silicon_trace(c.second_kind, {at(0, 0), c.second});
    if (c.accepted) {
      expect_changed(result, true);
    } else {
      expect_refused(result, refusal(K::InvalidSiliconOverlay, 0, 0));
      EXPECT_EQ(b.get({0, 0})->silicon_primary->connections, c.first);
      EXPECT_FALSE(b.get({0, 0})->silicon_overlay);
    }
  }
}

TEST(PaintSiliconTest, OntoTransistorCell) {
  Board b;
  silicon(b, SiliconKind::N, 0, 0, EW);
  // One arm is enough to form the crossing; the south stroke below completes it to north-south.
  silicon(b, SiliconKind::P, 0, 0, kNorth);
  // On a transistor the kind selects the trace, and the step must then keep to that trace's axis.
  // N runs east-west here, so north is refused for N although P already has that bit.
  expect_refused(b.paint_silicon_trace(SiliconKind::N, {at(0, 0), kNorth}), refusal(K::InvalidSiliconOverlay, 0, 0));
  expect_changed(b.paint_silicon_trace(SiliconKind::P, {at(0, 0), kSouth}), true);
  expect_changed(b.paint_silicon_trace(SiliconKind::P, {at(0, 0), kSouth}), false);
  expect_changed(b.paint_silicon_trace(SiliconKind::N, {at(0, 0), kEast}), false);
  expect_refused(b.paint_silicon_trace(SiliconKind::P, {at(0, 0), kEast}), refusal(K::InvalidSiliconOverlay, 0, 0));
  const BoardCell& cell = *b.get({0, 0});
  EXPECT_EQ(cell.silicon_primary->kind, SiliconKind::N);
  EXPECT_EQ(cell.silicon_primary->connections, EW);
  EXPECT_EQ(cell.silicon_overlay->kind, SiliconKind::P);
  EXPECT_EQ(cell.silicon_overlay->connections, NS);
}

TEST(PaintSiliconTest, PortsAndSiliconExcludeEachOther) {
  Board b;
  port(b, 0, 0, PortKind::Input, "A");
  // The same exclusion is reported differently by each edit: painting silicon onto a port gives
  // InvalidSiliconPortOverlap, while setting a port on silicon gives InvalidPortPlacement.
  expect_refused(b.paint_silicon_trace(SiliconKind::N, {at(0, 0), EW}), refusal(K::InvalidSiliconPortOverlap, 0, 0));
  EXPECT_EQ(b.get({0, 0})->port->label, "A");
  silicon(b, SiliconKind::P, 1, 0, EW);
  expect_refused(b.set_port({1, 0}, Port{PortKind::Output, "Q"}), refusal(K::InvalidPortPlacement, 1, 0));
  EXPECT_FALSE(b.get({1, 0})->port);
}

TEST(PaintSiliconTest, OverlayWithoutPrimaryStopsTheProgram) {
  // Such a cell cannot be built through the editor; a move of a hand-made cell can place it.
  Board b;
  BoardCell broken;
  broken.metal = Trace{kEast};
  broken.silicon_overlay = SiliconTrace{SiliconKind::P, NS};
  // Storing the cell directly puts the overlay in place without a primary, a state that the
  // silicon strokes above refuse to create.
  b.store({0, 0}, broken);
  // The death test runs the paint in a child process and matches the message against its error
  // output, so the test program itself carries on.
  EXPECT_DEATH(b.paint_silicon_trace(SiliconKind::N, {at(0, 0), EW}), "overlay without primary");
}

TEST(PlaceViaTest, Cases) {
  Board b;
  metal(b, 0, 0, kEast);
  silicon(b, SiliconKind::N, 0, 0, kWest);
  expect_changed(b.place_via({0, 0}), true);
  expect_changed(b.place_via({0, 0}), false);
  // One revision each for the metal, the silicon and the first via; placing the via again adds
  // none.
  EXPECT_EQ(b.revision(), 3u);

  // Refusal on an empty spot must not leave a blank cell behind.
  expect_refused(b.place_via({9, 9}), refusal(K::InvalidVia, 9, 9));
  EXPECT_EQ(b.get({9, 9}), nullptr);

  metal(b, 1, 0, kWest);  // metal only
  expect_refused(b.place_via({1, 0}), refusal(K::InvalidVia, 1, 0));

  metal(b, 2, 0, EW);  // crossing metal
  bridge(b, 2, 0, NS);
  silicon(b, SiliconKind::N, 2, 0, EW);
  expect_refused(b.place_via({2, 0}), refusal(K::InvalidVia, 2, 0));

  metal(b, 3, 0, EW);  // transistor
  silicon(b, SiliconKind::N, 3, 0, EW);
  silicon(b, SiliconKind::P, 3, 0, NS);
  expect_refused(b.place_via({3, 0}), refusal(K::InvalidVia, 3, 0));

  // Crossing silicon onto a via cell.
  expect_refused(b.paint_silicon_trace(SiliconKind::P, {at(0, 0), NS}), refusal(K::InvalidSiliconOverlay, 0, 0));
}

TEST(SetPortTest, EqualPortIsUnchangedAndAnyFieldCounts) {
  Board b;
  const Port clock{PortKind::Clock, "CLK", false, 16};
  expect_changed(b.set_port({0, 0}, clock), true);
  const uint64_t revision = b.revision();
  expect_changed(b.set_port({0, 0}, clock), false);
  EXPECT_EQ(b.revision(), revision);

  // Each edit below changes one more field of the same copy, so it differs from the stored port in
  // just that field: the period goes from 16 to 8, then the label, then the initial state.
  Port other = clock;
  other.clock_period_ticks = 8;
  expect_changed(b.set_port({0, 0}, other), true);
  other.label = "CLK2";
  expect_changed(b.set_port({0, 0}, other), true);
  other.initial_state = true;
  expect_changed(b.set_port({0, 0}, other), true);
  EXPECT_EQ(*b.get({0, 0})->port, other);

  metal(b, 1, 0, EW);
  bridge(b, 1, 0, NS);
  expect_changed(b.set_port({1, 0}, Port{PortKind::Output, "Q"}), true);  // metal and bridge may stay
}

TEST(PaintTest, RefusedStepLeavesCellExactlyAsBefore) {
  Board b;
  metal(b, 0, 0, EW);
  port(b, 0, 0, PortKind::Output, "label kept");
  const BoardCell before = *b.get({0, 0});
  const uint64_t revision = b.revision();
  // North-south over east-west metal would be a valid bridge, so it is the port that blocks it.
  expect_refused(b.paint_metal_bridge_trace({at(0, 0), NS}), refusal(K::InvalidMetalOverlay, 0, 0));
  expect_refused(b.paint_silicon_trace(SiliconKind::N, {at(0, 0), NS}), refusal(K::InvalidSiliconPortOverlap, 0, 0));
  EXPECT_EQ(*b.get({0, 0}), before);
  EXPECT_EQ(b.revision(), revision);
}

TEST(ApplyEditTest, StrokeStopsAtFirstRefusalAndReportsIt) {
  Board b;
  port(b, 2, 0, PortKind::Input, "A");
  // The third step hits the port at (2,0). The fourth would create a cell even with no
  // connections, so its absence proves that the stroke stopped.
  const EditResult result = b.apply_edit(
      edits::PaintSiliconTrace{SiliconKind::N, {{at(0, 0), kEast}, {at(1, 0), EW}, {at(2, 0), kWest}, {at(3, 0), 0}}});
  expect_refused(result, refusal(K::InvalidSiliconPortOverlap, 2, 0));
  EXPECT_NE(b.get({1, 0}), nullptr);  // earlier steps stay; callers discard the copy
  EXPECT_EQ(b.get({3, 0}), nullptr);
  expect_changed(b.apply_edit(edits::PaintMetalTrace{}), false);
}

}  // namespace
}  // namespace sim_core::board::testing
