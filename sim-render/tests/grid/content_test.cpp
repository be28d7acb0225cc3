/*
 * Pins down what build_cell_content_fill pushes for the cells of a board: the rectangles, their
 * colours and the order they are layered in. Each test writes a board as JSON, loads it through
 * sim_with_board either stopped or running, builds a mesh for a chosen list of cells, and compares
 * the quads read back from it with hand-written rectangles. Order is part of every such
 * comparison, because later quads are painted over earlier ones. Tests on running boards first
 * assert the simulated levels, so a wrong level stops the test before any drawing is compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh_test_util.h"
#include "sim_render/grid/mesh.h"

namespace sim_render::grid::mesh {
namespace {

using testing::expect_color_near;
using testing::expect_rects;
using testing::Rect;
using testing::rects_of;
using testing::sim_with_board;
using testing::square;

// Takes the cell objects as comma-separated JSON without the enclosing brackets. Malformed text is
// reported by sim_with_board as a test failure, and the test then carries on with a state that has
// no board loaded.
std::string board_json(const std::string& cells) { return R"({"version": 1, "cells": [)" + cells + "]}"; }

// Starts from a fresh mesh on each call, so the first rectangle read back belongs to the first
// listed cell and index checks such as on[2] can count from zero. Tests of appending must call the
// builder directly instead.
GridMesh content_of(const sim_core::sim::SimState& sim, std::vector<Cell> cells) {
  GridMesh mesh;
  build_cell_content_fill(cells, sim, mesh);
  return mesh;
}

const Rgba kMetal = colors::kMetal;
const Rgba kMetalLive = colors::kMetalLive;
const Rgba kShadow = colors::kShadow;
const Rgba kBridgeShadow = colors::kBridgeShadow;
const Rgba kCore = colors::kLiveCore;

// Sizes are in vertices, six per quad. The seed square accounts for 6, the two cells absent from
// the board add nothing, one of them at a negative coordinate, and the metal dot adds a shadow and
// a trace quad, giving 6 + 12 = 18.
TEST(CellContentTest, EmptyCellsDrawNothingAndTheMeshIsAppendedTo) {
  const auto sim = sim_with_board(board_json(R"({"x": 0, "y": 0, "metal": {"connections": []}})"), false);
  GridMesh mesh;
  // The position is given in cells here, not in mesh units. Cells are 2 units apart, so cell 9 is
  // centred at 18 and the left edge lies at 18 - 0.5 = 17.5, the value checked at the end.
  push_center_square(mesh, 9, 9, 0.5f, kMetal);
  build_cell_content_fill(std::vector<Cell>{{5, 5}, {-3, 2}}, sim, mesh);
  EXPECT_EQ(mesh.size(), 6u);
  build_cell_content_fill(std::vector<Cell>{{0, 0}}, sim, mesh);
  EXPECT_EQ(mesh.size(), 18u);
  EXPECT_EQ(mesh[0].pos[0], 17.5f);  // what was there stays first
}

// Representative cells of a stopped board: exact rectangles, colours and order.
TEST(CellContentTest, StoppedBoardLayersInOrder) {
  const auto sim = sim_with_board(board_json(R"(
        {"x": 0, "y": 0, "metal": {"connections": []}},
        {"x": 1, "y": 0, "metal": {"connections": ["east", "west"]},
                         "metal_overlay": {"connections": ["north", "south"]}},
        {"x": 2, "y": 0, "metal": {"connections": []}, "silicon_primary": {"kind": "n", "connections": []},
                         "via": true},
        {"x": 3, "y": 0, "silicon_primary": {"kind": "n", "connections": ["east", "west"]},
                         "silicon_overlay": {"kind": "p", "connections": ["north"]}},
        {"x": 4, "y": 0, "silicon_primary": {"kind": "p", "connections": ["south"]}}
    )"),
                                  false);
  // The expected rectangles are listed bottom layer first, since expect_rects compares index by
  // index. Swapping two entries fails the case even when the same area is covered.
  struct Case {
    const char* name;
    Cell cell;
    std::vector<Rect> expected;
  };
  const Rgba n = colors::kNSilicon;
  const Rgba p = colors::kPSilicon;
  const Rgba o = colors::kBridgeOutline;
  // A cell at x is centred at 2x and reaches 1 unit to each side. A trace is a centre square plus
  // one arm per connection, in the order east, west, north, south, running from the edge of the
  // square to the cell border. For x = 1 with half-width 0.68 the east arm spans 2.68 to 3 and the
  // west arm 1 to 1.32. Shadows have the same shape but are wider: 0.75 under metal, 0.77 under
  // primary silicon and 0.51 under the overlay.
  const std::vector<Case> cases = {
      {"metal dot", {0, 0}, {square(0, 0, 0.75f, kBridgeShadow), square(0, 0, 0.68f, kMetal)}},
      {"metal crossed by a bridge",
       {1, 0},
       {// metal east-west: shadow, then trace
        square(2, 0, 0.75f, kBridgeShadow),
        {2.75f, -0.75f, 3, 0.75f, kBridgeShadow},
        {1, -0.75f, 1.25f, 0.75f, kBridgeShadow},
        square(2, 0, 0.68f, kMetal),
        {2.68f, -0.68f, 3, 0.68f, kMetal},
        {1, -0.68f, 1.32f, 0.68f, kMetal},
        // bridge north-south: shadow with centre, trace arms only, side strips
        square(2, 0, 0.75f, kBridgeShadow),
        {1.25f, 0.75f, 2.75f, 1, kBridgeShadow},
        {1.25f, -1, 2.75f, -0.75f, kBridgeShadow},
        {1.32f, 0.68f, 2.68f, 1, kMetal},
        {1.32f, -1, 2.68f, -0.68f, kMetal},
        {1.26f, -1, 1.32f, 1, o},
        {2.68f, -1, 2.74f, 1, o}}},
      {"via",
       {2, 0},
       {square(4, 0, 0.77f, kShadow), square(4, 0, 0.68f, n), square(4, 0, 0.75f, kBridgeShadow),
        square(4, 0, 0.68f, kMetal), square(4, 0, 0.41f, kShadow), square(4, 0, 0.32f, colors::kViaRing),
        square(4, 0, 0.12f, colors::kDarkInset)}},
      {"transistor with its gate patch on top",
       {3, 0},
       {square(6, 0, 0.77f, kShadow),
        {6.77f, -0.77f, 7, 0.77f, kShadow},
        {5, -0.77f, 5.23f, 0.77f, kShadow},
        square(6, 0, 0.68f, n),
        {6.68f, -0.68f, 7, 0.68f, n},
        {5, -0.68f, 5.32f, 0.68f, n},
        square(6, 0, 0.51f, kShadow),
        {5.49f, 0.51f, 6.51f, 1, kShadow},
        square(6, 0, 0.42f, p),
        {5.58f, 0.42f, 6.42f, 1, p},
        square(6, 0, 0.24f, n)}},
      {"primary silicon without overlay has no patch",
       {4, 0},
       {square(8, 0, 0.77f, kShadow),
        {7.23f, -1, 8.77f, -0.77f, kShadow},
        square(8, 0, 0.68f, p),
        {7.32f, -1, 8.68f, -0.68f, p}}},
  };
  // A differing rectangle count makes expect_rects return early, but only from that helper, so the
  // remaining cases still run. The trace name tells which cell a failure belongs to.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_rects(content_of(sim, {c.cell}), c.expected);
  }
}

// A port is a face square, a dark inset and then the glyph of its label, drawn as dots of
// half-size 0.08 on a 5 by 5 grid with a pitch of 0.24. The label is lower case while the dots
// form a capital letter. Dots are expected row by row from the top, left to right.
TEST(CellContentTest, PortFaceAndGlyph) {
  const auto sim = sim_with_board(board_json(R"(
        {"x": 0, "y": 0, "port": {"kind": "clock", "label": "c"}}
    )"),
                                  false);
  const GridMesh mesh = content_of(sim, {{0, 0}});
  const Rgba clock = port_color(sim_core::board::PortKind::Clock, false, false);
  std::vector<Rect> expected = {square(0, 0, 0.92f, clock), square(0, 0, 0.68f, colors::kDarkInset)};
  // A C: full top and bottom rows, the left column between them.
  for (int c = 0; c < 5; ++c) expected.push_back(square(0.24f * static_cast<float>(c - 2), 0.48f, 0.08f, clock));
  // The row index grows downwards while y grows upwards, hence the minus sign: r = 1 gives y =
  // 0.24 and r = 3 gives y = -0.24. The x of -0.48 is column 0, two pitches left of the centre.
  for (int r = 1; r < 4; ++r) expected.push_back(square(-0.48f, -0.24f * static_cast<float>(r - 2), 0.08f, clock));
  for (int c = 0; c < 5; ++c) expected.push_back(square(0.24f * static_cast<float>(c - 2), -0.48f, 0.08f, clock));
  expect_rects(mesh, expected);
}

// On a stopped board the colour of an input port must follow its initial_state. Port a also sits
// on metal, so its face comes after the metal shadow and trace, at index 2, whereas port b has no
// metal and its face is at index 0. The last rectangle is a glyph dot, which shares the colour of
// the face.
TEST(CellContentTest, SwitchedOnInputPortIsBrightWithoutSimulation) {
  const auto sim = sim_with_board(board_json(R"(
        {"x": 0, "y": 0, "metal": {"connections": []}, "port": {"kind": "input", "label": "a", "initial_state": true}},
        {"x": 1, "y": 0, "port": {"kind": "input", "label": "b"}}
    )"),
                                  false);
  ASSERT_FALSE(sim.running);
  const std::vector<Rect> on = rects_of(content_of(sim, {{0, 0}}));
  const std::vector<Rect> off = rects_of(content_of(sim, {{1, 0}}));
  ASSERT_EQ(on.size(), 2u + 2u + 13u);  // metal dot, face, an I of 13 dots
  expect_color_near(on[2].color, {0.32f, 0.850667f, 0.544f, 1}, "switched on");
  expect_color_near(on.back().color, {0.32f, 0.850667f, 0.544f, 1}, "glyph");
  ASSERT_EQ(off.size(), 2u + 13u);
  expect_color_near(off[0].color, {0.0254118f, 0.628863f, 0.296471f, 1}, "switched off");
}

// The power port feeds cells 0 and 1 through their joined metal. The output port at x = 3 is cut
// off from them because there is no cell at x = 2. The same JSON is loaded twice, so the only
// difference between the two halves is whether the simulation runs.
TEST(CellContentTest, LiveMetalFromAPowerPort) {
  const std::string json = board_json(R"(
        {"x": 0, "y": 0, "metal": {"connections": ["east"]}, "port": {"kind": "power_high", "label": "vdd"}},
        {"x": 1, "y": 0, "metal": {"connections": ["west"]}},
        {"x": 3, "y": 0, "metal": {"connections": []}, "port": {"kind": "output", "label": "q"}}
    )");
  const auto running = sim_with_board(json, true);
  // Guards the drawing check below: if the level never arrived, the missing core would otherwise
  // look like a rendering error.
  ASSERT_EQ(running.cell_live_state({1, 0}).metal, 1);
  expect_rects(content_of(running, {{1, 0}}), {square(2, 0, 0.75f, kBridgeShadow),
                                               {1, -0.75f, 1.25f, 0.75f, kBridgeShadow},
                                               square(2, 0, 0.68f, kMetalLive),
                                               {1, -0.68f, 1.32f, 0.68f, kMetalLive},
                                               square(2, 0, 0.13f, kCore),
                                               {1, -0.13f, 1.87f, 0.13f, kCore}});
  // Shadow, trace and core of two quads each, then the port: face, inset, the nine dots of a V.
  const std::vector<Rect> port_cell = rects_of(content_of(running, {{0, 0}}));
  ASSERT_EQ(port_cell.size(), 6u + 2u + 9u);
  expect_color_near(port_cell[6].color, {1.0f, 0.381333f, 0.504f, 1}, "power");
  // An output on its own net stays low.
  expect_color_near(rects_of(content_of(running, {{3, 0}}))[2].color, {0.785412f, 0.461961f, 0.0461176f, 1}, "output");

  // Without a running simulation the powered metal keeps its plain colour and loses the core,
  // leaving four quads of the six.
  const auto stopped = sim_with_board(json, false);
  expect_rects(content_of(stopped, {{1, 0}}), {square(2, 0, 0.75f, kBridgeShadow),
                                               {1, -0.75f, 1.25f, 0.75f, kBridgeShadow},
                                               square(2, 0, 0.68f, kMetal),
                                               {1, -0.68f, 1.32f, 0.68f, kMetal}});
}

// Power reaches the west side of a transistor through a via. An N channel with a low gate
// blocks: the level shows only toward the live neighbour. A P channel with a low gate
// conducts: the whole cell is live and the gate patch lights up.
TEST(CellContentTest, LiveTransistorChannel) {
  struct Case {
    const char* kind;
    const char* gate;
    bool conducts;
  };
  // The gate overlay is always of the opposite kind to the channel. No source feeds it, so it is
  // low in both runs and only the channel kind decides whether the cell conducts.
  for (const Case c : {Case{"n", "p", false}, Case{"p", "n", true}}) {
    SCOPED_TRACE(c.kind);
    const std::string k = c.kind;
    // The level travels from the port along the metal to cell 1, down its via into the silicon,
    // and enters cell 2 from the west. Cell 3 lies beyond the channel, so only a conducting
    // channel can pass the level on to it.
    const auto sim = sim_with_board(
        board_json(
            R"({"x": 0, "y": 0, "metal": {"connections": ["east"]}, "port": {"kind": "power_high", "label": "v"}},
                          {"x": 1, "y": 0, "metal": {"connections": ["west"]}, "via": true,
                           "silicon_primary": {"kind": ")" +
            k + R"(", "connections": ["east"]}},
                          {"x": 2, "y": 0, "silicon_primary": {"kind": ")" +
            k + R"(", "connections": ["east", "west"]},
                           "silicon_overlay": {"kind": ")" +
            std::string(c.gate) + R"(", "connections": ["north", "south"]}},
                          {"x": 3, "y": 0, "silicon_primary": {"kind": ")" +
            k + R"(", "connections": ["west"]}})"),
        true);
    // The silicon level is 1 in both runs, as the west side is powered even when the channel
    // blocks. It therefore cannot tell the two apart, and the conducting flag has to be checked as
    // well.
    const auto live = sim.cell_live_state({2, 0});
    ASSERT_EQ(live.silicon, 1);
    ASSERT_EQ(live.conducting, c.conducts ? 1 : 0);
    // The primary trace is brightened whether or not the channel conducts, because its silicon
    // level is high. The gate overlay stays low and keeps its plain colour.
    const Rgba primary = brightened(k == "n" ? colors::kNSilicon : colors::kPSilicon);
    const Rgba gate = std::string(c.gate) == "n" ? colors::kNSilicon : colors::kPSilicon;
    std::vector<Rect> expected = {square(4, 0, 0.77f, kShadow),       {4.77f, -0.77f, 5, 0.77f, kShadow},
                                  {3, -0.77f, 3.23f, 0.77f, kShadow}, square(4, 0, 0.68f, primary),
                                  {4.68f, -0.68f, 5, 0.68f, primary}, {3, -0.68f, 3.32f, 0.68f, primary}};
    if (c.conducts) {
      expected.insert(expected.end(),
                      {square(4, 0, 0.13f, kCore), {4.13f, -0.13f, 5, 0.13f, kCore}, {3, -0.13f, 3.87f, 0.13f, kCore}});
    } else {
      expected.push_back({3, -0.13f, 3.87f, 0.13f, kCore});  // west arm only, no centre
    }
    // The overlay covers the middle of the channel core, and the patch goes on top in the colour
    // of the primary. It is brightened only when conducting, so the blocked N channel has a bright
    // trace around a plain patch.
    expected.insert(expected.end(), {square(4, 0, 0.51f, kShadow),
                                     {3.49f, 0.51f, 4.51f, 1, kShadow},
                                     {3.49f, -1, 4.51f, -0.51f, kShadow},
                                     square(4, 0, 0.42f, gate),
                                     {3.58f, 0.42f, 4.42f, 1, gate},
                                     {3.58f, -1, 4.42f, -0.42f, gate},
                                     square(4, 0, 0.24f, c.conducts ? primary : colors::kNSilicon)});
    expect_rects(content_of(sim, {{2, 0}}), expected);
  }
}

// A blocked channel whose live side is fed by the gate of the next transistor: no
// neighbour's channel is high, so no live core is drawn at all.
TEST(CellContentTest, BlockedChannelWithoutLiveNeighbourDrawsNoCore) {
  // Power enters at x = 5, crosses to silicon through the via at x = 4 and runs along the N
  // overlay of cell 3 into the east side of cell 2. That high overlay is the gate of a P channel,
  // which stays low itself.
  const auto sim = sim_with_board(board_json(R"(
        {"x": 2, "y": 0, "silicon_primary": {"kind": "n", "connections": ["east", "west"]},
                         "silicon_overlay": {"kind": "p", "connections": ["north", "south"]}},
        {"x": 3, "y": 0, "silicon_primary": {"kind": "p", "connections": ["north", "south"]},
                         "silicon_overlay": {"kind": "n", "connections": ["east", "west"]}},
        {"x": 4, "y": 0, "metal": {"connections": ["east"]}, "via": true,
                         "silicon_primary": {"kind": "n", "connections": ["west"]}},
        {"x": 5, "y": 0, "metal": {"connections": ["west"]}, "port": {"kind": "power_high", "label": "v"}}
    )"),
                                  true);
  const auto live = sim.cell_live_state({2, 0});
  ASSERT_EQ(live.silicon, 1);
  ASSERT_EQ(live.conducting, 0);
  // This is the condition the test depends on. The east neighbour touches cell 2 with a live
  // overlay while its own channel is low, so the trace is brightened but no core arm points east.
  ASSERT_EQ(sim.cell_live_state({3, 0}).silicon, 0);
  const Rgba n = colors::kNSilicon;
  const Rgba p = colors::kPSilicon;
  expect_rects(content_of(sim, {{2, 0}}), {square(4, 0, 0.77f, kShadow),
                                           {4.77f, -0.77f, 5, 0.77f, kShadow},
                                           {3, -0.77f, 3.23f, 0.77f, kShadow},
                                           square(4, 0, 0.68f, brightened(n)),
                                           {4.68f, -0.68f, 5, 0.68f, brightened(n)},
                                           {3, -0.68f, 3.32f, 0.68f, brightened(n)},
                                           square(4, 0, 0.51f, kShadow),
                                           {3.49f, 0.51f, 4.51f, 1, kShadow},
                                           {3.49f, -1, 4.51f, -0.51f, kShadow},
                                           square(4, 0, 0.42f, p),
                                           {3.58f, 0.42f, 4.42f, 1, p},
                                           {3.58f, -1, 4.42f, -0.42f, p},
                                           square(4, 0, 0.24f, n)});
}

// Cells are drawn in the order of the list, not by coordinate. With (0, 1) first, rectangle 0 is
// its shadow, centred at y = 2, and rectangle 2 is the shadow of (0, 0).
TEST(CellContentTest, ContentIsInListOrder) {
  const auto sim = sim_with_board(board_json(R"(
        {"x": 0, "y": 0, "metal": {"connections": []}},
        {"x": 0, "y": 1, "metal": {"connections": []}}
    )"),
                                  false);
  const std::vector<Rect> rects = rects_of(content_of(sim, {{0, 1}, {0, 0}}));
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_FLOAT_EQ(rects[0].y0, 2.0f - 0.75f);
  EXPECT_FLOAT_EQ(rects[2].y0, -0.75f);
}

}  // namespace
}  // namespace sim_render::grid::mesh
