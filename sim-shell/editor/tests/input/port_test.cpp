/*
 * Checks how the editor places ports and vias on single cells: where a placement would be refused,
 * when that marker is refreshed or cleared, what releasing on the board does in different modes,
 * and which port each kind yields. The marker tests call the sync functions directly and read
 * input_.invalid_place. The release and port tests look at the queued commands, or apply them and
 * read the board. Everything depends on the toolbox state held in input_, so the tests set mode
 * and tool before they probe.
 */
#include "sim_shell/input/port.h"

#include <gtest/gtest.h>

#include "input_fixture.h"

namespace sim_shell::input {
namespace {

namespace cell = sim_core::cell;
namespace edits = sim_core::board::edits;
namespace commands = sim_core::sim::commands;
using namespace testing_support;

// A metal run (0,0)-(2,0) with N silicon under (0,0), a corner of metal at (5,0)-(6,0)-(6,1)
// and an input port at (4,4).
class PlacementTest : public InputFixture {
 protected:
  // Silicon lies only under (0,0), so that is the one cell of this layout where a via finds both
  // layers. (1,0) is joined east and west and can be bridged; (6,0) is joined west and north, so
  // it counts as a corner.
  PlacementTest() {
    edit_board(
        {edits::PaintMetalTrace{{{{0, 0}, cell::kEast}, {{1, 0}, cell::kEast | cell::kWest}, {{2, 0}, cell::kWest}}},
         edits::PaintSiliconTrace{sim_core::board::SiliconKind::N, {{{0, 0}, 0}}},
         edits::PaintMetalTrace{
             {{{5, 0}, cell::kEast}, {{6, 0}, cell::kWest | cell::kNorth}, {{6, 1}, cell::kSouth}}}});
    put_port({4, 4}, Port{PortKind::Input, "I1", false, 16});
  }

  // The cell is expected to match even when the flag comes back false: the overlay records the
  // hovered cell whether or not placement would be refused there.
  bool marker_at(Cell c) {
    const Vec2 p = screen_of_cell(c);
    sync_invalid_place_overlay(input_, p.x, p.y, context());
    EXPECT_EQ(input_.invalid_place.cell, c);
    return input_.invalid_place.flag;
  }
};

TEST_F(PlacementTest, MarkerShowsWhereASinglePlacementWouldBeRefused) {
  struct Case {
    const char* name;
    ToolKind tool;
    bool bridge;
    Cell cell;
    bool refused;
  };
  // The last two rows aim at the cell holding the port, so their false result comes from the tool
  // and not from the cell being free.
  const std::vector<Case> cases = {
      {"port on a free cell", ToolKind::Port, false, {8, 8}, false},
      {"port on metal", ToolKind::Port, false, {1, 0}, true},
      {"port on a port", ToolKind::Port, false, {4, 4}, true},
      {"via on metal and silicon", ToolKind::Via, false, {0, 0}, false},
      {"via on metal only", ToolKind::Via, false, {1, 0}, true},
      {"via on nothing", ToolKind::Via, false, {8, 8}, true},
      {"bridge across straight metal", ToolKind::Metal, true, {1, 0}, false},
      {"bridge on a metal corner", ToolKind::Metal, true, {6, 0}, true},
      {"plain metal is never marked", ToolKind::Metal, false, {4, 4}, false},
      {"silicon is never marked", ToolKind::SiliconN, false, {4, 4}, false},
  };
  for (const Case& c : cases) {
    paint_mode(c.tool);
    // Written on every pass, so the true value of a bridge row cannot carry over into the plain
    // metal row.
    input_.toolbox.metal_bridge = c.bridge;
    EXPECT_EQ(marker_at(c.cell), c.refused) << c.name;
  }
  // Outside Paint mode nothing is marked.
  paint_mode(ToolKind::Via);
  // The via tool stays selected and (8,8) was refused for it in the table, so only the mode can
  // account for the cleared flag.
  input_.toolbox.mode = EditorMode::Erase;
  EXPECT_FALSE(marker_at({8, 8}));
}

TEST_F(PlacementTest, MarkerClearsOverTheToolbox) {
  paint_mode(ToolKind::Via);
  EXPECT_TRUE(marker_at({8, 8}));
  const Vec2 bar = centre_of(geometry().bar.slots[4]);
  sync_invalid_place_overlay(input_, bar.x, bar.y, context());
  EXPECT_FALSE(input_.invalid_place.flag);
}

TEST_F(PlacementTest, FrameRefreshFollowsThePointerUnlessAPressIsPending) {
  paint_mode(ToolKind::Port);
  sync_invalid_place_for_frame(input_, screen_of_cell({1, 0}), context());
  EXPECT_TRUE(input_.invalid_place.flag);
  // A pending press keeps the marker where it was.
  input_.port_press = true;
  // (8,8) is free, so a refresh that ignored the pending press would clear the flag and move the
  // recorded cell away from (1,0).
  sync_invalid_place_for_frame(input_, screen_of_cell({8, 8}), context());
  EXPECT_TRUE(input_.invalid_place.flag);
  EXPECT_EQ(input_.invalid_place.cell, (Cell{1, 0}));
  input_.port_press = false;
  sync_invalid_place_for_frame(input_, screen_of_cell({8, 8}), context());
  EXPECT_FALSE(input_.invalid_place.flag);

  // Other tools, no pointer, or another mode clear it.
  sync_invalid_place_for_frame(input_, screen_of_cell({1, 0}), context());
  // The marker is set again before each clearing step; otherwise the false that follows would
  // prove nothing.
  ASSERT_TRUE(input_.invalid_place.flag);
  sync_invalid_place_for_frame(input_, std::nullopt, context());
  EXPECT_FALSE(input_.invalid_place.flag);
  sync_invalid_place_for_frame(input_, screen_of_cell({1, 0}), context());
  paint_mode(ToolKind::SiliconP);
  sync_invalid_place_for_frame(input_, screen_of_cell({1, 0}), context());
  EXPECT_FALSE(input_.invalid_place.flag);
}

TEST_F(PlacementTest, BoardReleaseByMode) {
  const Vec2 port = screen_of_cell({4, 4});
  const Vec2 free = screen_of_cell({8, 8});
  for (const EditorMode mode : {EditorMode::Erase, EditorMode::Select}) {
    input_.toolbox.mode = mode;
    input_.toolbox.tool = ToolKind::Port;
    EXPECT_FALSE(handle_board_release(input_, free.x, free.y, context()));
    EXPECT_FALSE(handle_board_release(input_, port.x, port.y, context()));
  }
  paint_mode(ToolKind::Metal);
  EXPECT_FALSE(handle_board_release(input_, free.x, free.y, context()));
  // The false results above do not rule out a queued command, so the queue is checked once for all
  // those releases.
  EXPECT_TRUE(input_.commands.empty());

  input_.toolbox.mode = EditorMode::Interact;
  EXPECT_EQ(retappable_port_cell_at_screen(EditorMode::Interact, port.x, port.y, context()), (Cell{4, 4}));
  // The mode is an argument here: Paint finds no port although input_ itself is in Interact.
  EXPECT_EQ(retappable_port_cell_at_screen(EditorMode::Paint, port.x, port.y, context()), std::nullopt);
  EXPECT_EQ(retappable_port_cell_at_screen(EditorMode::Interact, free.x, free.y, context()), std::nullopt);
  EXPECT_TRUE(handle_board_release(input_, port.x, port.y, context()));
  const auto* toggle = only_command_as<commands::ApplyEditsUnrecorded>(input_.commands);
  ASSERT_NE(toggle, nullptr);
  ASSERT_EQ(toggle->edits.size(), 1u);
  // The port was placed with an initial state of false, so one tap must send true. The edit
  // carries the whole port, which is why the label is checked as well.
  const auto& set = std::get<edits::SetPort>(toggle->edits[0]);
  EXPECT_EQ(set.cell, (Cell{4, 4}));
  EXPECT_TRUE(set.port.initial_state);
  EXPECT_EQ(set.port.label, "I1");
}

TEST_F(InputFixture, PortKindsGetTheirDefaults) {
  paint_mode(ToolKind::Port);
  const std::vector<std::pair<PortKind, Port>> cases = {
      {PortKind::Input, Port{PortKind::Input, "I1", false, 16}},
      {PortKind::Output, Port{PortKind::Output, "O1", false, 1}},
      {PortKind::Clock, Port{PortKind::Clock, "C1", false, 16}},
      {PortKind::PowerHigh, Port{PortKind::PowerHigh, "VCC1", false, 1}},
  };
  // Ports go to x = 0, 2, 4 and 6, so no click lands on an earlier port. Each kind numbers its own
  // labels: the output is O1 although I1 already exists.
  int x = 0;
  for (const auto& [kind, expected] : cases) {
    input_.toolbox.port_kind = kind;
    click_at(screen_of_cell({x, 0}));
    apply_queued();
    ASSERT_NE(port_at({x, 0}), nullptr);
    EXPECT_EQ(*port_at({x, 0}), expected);
    x += 2;
  }
}

}  // namespace
}  // namespace sim_shell::input
