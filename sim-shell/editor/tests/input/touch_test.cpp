#include "sim_shell/input/touch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "input_fixture.h"
#include "sim_shell/input/port.h"
#include "sim_shell/input/toolbox_bridge.h"

namespace sim_shell::input {
namespace {

namespace cell = sim_core::cell;
namespace commands = sim_core::sim::commands;
namespace edits = sim_core::board::edits;
namespace tb = sim_render::toolbox;
using sim_core::board::TraceStep;
using namespace testing_support;

class TouchTest : public InputFixture {
 protected:
  void touch(uint64_t id, TouchPhase phase, Vec2 p, Instant now = kT0) {
    handle_touch_window_event(input_, we::Touch{id, phase, p.x, p.y}, context(), now);
  }
  void down(uint64_t id, Vec2 p, Instant now = kT0) { touch(id, TouchPhase::Started, p, now); }
  void move(uint64_t id, Vec2 p, Instant now = kT0) { touch(id, TouchPhase::Moved, p, now); }
  void up(uint64_t id, Vec2 p, Instant now = kT0) { touch(id, TouchPhase::Ended, p, now); }
  void tap(Vec2 p, Instant now = kT0) {
    down(1, p, now);
    up(1, p, now);
  }
  void timers(Instant now) { update_toolbox_timers(input_, context(), 1.0f / 60.0f, now); }

  Vec2 cell_point(Cell c) const { return screen_of_cell(c); }
  Vec2 slot(size_t i) const { return centre_of(geometry().bar.slots[i]); }
  Vec2 tool(ToolKind t) const { return slot(tb::tool_slot(t)); }

  std::vector<camera_actions::Pan> pans() const {
    std::vector<camera_actions::Pan> out;
    for (const CameraAction& action : input_.camera_actions) {
      if (const auto* pan = std::get_if<camera_actions::Pan>(&action)) out.push_back(*pan);
    }
    return out;
  }
  std::vector<camera_actions::ZoomFactor> zooms() const {
    std::vector<camera_actions::ZoomFactor> out;
    for (const CameraAction& action : input_.camera_actions) {
      if (const auto* zoom = std::get_if<camera_actions::ZoomFactor>(&action)) out.push_back(*zoom);
    }
    return out;
  }

  // The single edit of the single recorded command; null otherwise.
  const BoardEdit* only_edit() const {
    const auto* apply = only_command_as<commands::ApplyEdits>(input_.commands);
    return apply != nullptr && apply->edits.size() == 1 ? &apply->edits.front() : nullptr;
  }
  std::vector<Cell> painted_cells() const {
    std::vector<Cell> cells;
    if (const BoardEdit* edit = only_edit()) {
      if (const auto* metal = std::get_if<edits::PaintMetalTrace>(edit)) {
        for (const TraceStep& step : metal->steps) cells.push_back(step.cell);
      }
    }
    return cells;
  }

  // Nothing of a touch gesture is left behind.
  bool touch_idle() const {
    return input_.touches.empty() && !input_.primary_touch && !input_.last_touch_position && !input_.multi_touch &&
           !input_.pinch && !input_.pending_tap && !input_.port_touch && !input_.stroke.active() &&
           input_.interact_touch.state == InteractPressState::Idle && !input_.touch_select_press &&
           !input_.touch_toolbox_hold;
  }
};

// ---- Paint and Erase ------------------------------------------------------------

TEST_F(TouchTest, AShortWobbleIsATapOnTheTouchDownCellAndTenPixelsStartAStroke) {
  // Touch down near the east edge of cell (0,0): a finger moving 9 or 10 pixels east ends
  // past the edge margin, in cell (1,0), where a stroke would follow it.
  const Vec2 near_edge = screen_of_world(0.9f, 0.0f);
  // Whole pixels, so the distances moved are exact.
  const Vec2 start{std::round(near_edge.x), std::round(near_edge.y)};
  struct Case {
    float dx;
    std::vector<Cell> painted;
  };
  for (const Case& c : {Case{9.0f, {{0, 0}}}, Case{10.0f, {{0, 0}, {1, 0}}}}) {
    input_ = InputState{};
    paint_mode(ToolKind::Metal);
    const Vec2 end{start.x + c.dx, start.y};
    ASSERT_GE(screen_to_world(context(), end.x, end.y).x, 1.25f + 0.01f) << c.dx;
    down(1, start);
    EXPECT_TRUE(input_.pending_tap.has_value());
    move(1, end);
    EXPECT_EQ(input_.stroke.active(), c.painted.size() > 1) << c.dx;
    up(1, end);
    EXPECT_EQ(painted_cells(), c.painted) << c.dx;
    EXPECT_TRUE(touch_idle()) << c.dx;
  }
}

TEST_F(TouchTest, AOneFingerDragCommitsTheWholeStrokeAsOneUndoStep) {
  paint_mode(ToolKind::Metal);
  down(1, cell_point({0, 0}));
  move(1, cell_point({2, 0}));
  move(1, cell_point({4, 0}));
  ASSERT_TRUE(input_.stroke.active());
  EXPECT_TRUE(input_.commands.empty());
  up(1, cell_point({4, 0}));
  EXPECT_EQ(painted_cells(), (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));

  apply_queued();
  EXPECT_EQ(sim_.board.size(), 5u);
  ASSERT_EQ(sim_.undo_stack.size(), 1u);
  input_.commands.emplace_back(commands::Undo{});
  apply_queued();
  EXPECT_EQ(sim_.board.size(), 0u);
}

TEST_F(TouchTest, EraseModeStrokesAndTapsWithTheEraseVariant) {
  edit_board({edits::PaintMetalTrace{{{{0, 0}, 1}, {{1, 0}, 5}, {{2, 0}, 4}}}});
  input_.toolbox.mode = EditorMode::Erase;
  input_.toolbox.tool = ToolKind::Metal;
  tap(cell_point({1, 0}));
  const BoardEdit* edit = only_edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(*edit, BoardEdit(edits::EraseLayer{{1, 0}, sim_core::board::EraseTarget::Metal, 0}));

  input_.commands.clear();
  down(1, cell_point({0, 0}));
  move(1, cell_point({2, 0}));
  up(1, cell_point({2, 0}));
  const auto* apply = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->edits.size(), 3u);
}

TEST_F(TouchTest, SingleCellToolsPlaceAtTheTouchDownCellHoweverFarTheFingerMoved) {
  struct Case {
    const char* name;
    ToolKind tool;
    bool bridge;
    BoardEdit placed;
  };
  // Metal and N silicon running east-west through (0,0): a via joins them there, and a
  // one-cell bridge crosses the metal north-south.
  const std::vector<TraceStep> run = {
      {{-1, 0}, cell::kEast}, {{0, 0}, cell::kEast | cell::kWest}, {{1, 0}, cell::kWest}};
  edit_board({edits::PaintMetalTrace{run}, edits::PaintSiliconTrace{sim_core::board::SiliconKind::N, run}});
  const std::vector<Case> cases = {
      {"via", ToolKind::Via, false, edits::PlaceVia{{0, 0}}},
      {"metal bridge", ToolKind::Metal, true,
       edits::PaintMetalBridgeTrace{{TraceStep{{0, 0}, cell::kNorth | cell::kSouth}}}},
  };
  for (const Case& c : cases) {
    input_ = InputState{};
    paint_mode(c.tool);
    input_.toolbox.metal_bridge = c.bridge;
    down(1, cell_point({0, 0}));
    move(1, cell_point({2, 1}));
    move(1, cell_point({4, 3}));
    EXPECT_FALSE(input_.stroke.active()) << c.name;
    up(1, cell_point({4, 3}));
    const BoardEdit* edit = only_edit();
    ASSERT_NE(edit, nullptr) << c.name;
    EXPECT_EQ(*edit, c.placed) << c.name;
  }
}

TEST_F(TouchTest, APortGoesWhereTheFingerLiftsAndNotOntoAnOccupiedCell) {
  put_port({5, 1}, Port{PortKind::Output, "O1", false, 1});
  paint_mode(ToolKind::Port);
  down(1, cell_point({0, 0}));
  EXPECT_EQ(input_.port_touch, 1u);
  move(1, cell_point({3, 1}));
  up(1, cell_point({3, 1}));
  const BoardEdit* edit = only_edit();
  ASSERT_NE(edit, nullptr);
  const auto* set = std::get_if<edits::SetPort>(edit);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->cell, (Cell{3, 1}));
  EXPECT_EQ(set->port, (Port{PortKind::Input, "I1", false, 16}));
  EXPECT_TRUE(touch_idle());

  // Lifting over an occupied cell places nothing.
  input_.commands.clear();
  down(1, cell_point({0, 0}));
  move(1, cell_point({5, 1}));
  EXPECT_TRUE(input_.invalid_place.flag);
  EXPECT_EQ(input_.invalid_place.cell, (Cell{5, 1}));
  up(1, cell_point({5, 1}));
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_FALSE(input_.invalid_place.flag);
}

TEST_F(TouchTest, ASecondFingerOrACancelAbandonsTheStrokeOrTap) {
  struct Case {
    const char* name;
    bool drag_first;     // the first finger has a stroke going, else only a pending tap
    bool second_finger;  // else the platform cancels the first finger
  };
  for (const Case c : {Case{"stroke, second finger", true, true}, Case{"tap, second finger", false, true},
                       Case{"stroke, cancelled", true, false}, Case{"tap, cancelled", false, false}}) {
    input_ = InputState{};
    paint_mode(ToolKind::Metal);
    down(1, cell_point({0, 0}));
    if (c.drag_first) move(1, cell_point({3, 0}));
    ASSERT_EQ(input_.stroke.active(), c.drag_first) << c.name;
    if (c.second_finger) {
      down(2, cell_point({0, 3}));
      EXPECT_FALSE(input_.stroke.active()) << c.name;
      EXPECT_FALSE(input_.pending_tap.has_value()) << c.name;
      // The fingers go on moving and lift one by one: the one left neither paints nor
      // pans alone.
      move(1, cell_point({4, 0}));
      up(2, cell_point({0, 3}));
      input_.camera_actions.clear();
      move(1, cell_point({5, 2}));
      move(1, cell_point({0, 2}));
      EXPECT_TRUE(input_.camera_actions.empty()) << c.name;
      EXPECT_FALSE(input_.stroke.active()) << c.name;
      up(1, cell_point({0, 2}));
    } else {
      touch(1, TouchPhase::Cancelled, cell_point({3, 0}));
    }
    EXPECT_TRUE(input_.commands.empty()) << c.name;
    EXPECT_TRUE(touch_idle()) << c.name;
  }
}

TEST_F(TouchTest, AStrokeDraggedOntoTheToolboxIsDropped) {
  paint_mode(ToolKind::Metal);
  down(1, cell_point({0, 0}));
  move(1, cell_point({3, 0}));
  ASSERT_TRUE(input_.stroke.active());
  move(1, tool(ToolKind::Via));
  EXPECT_FALSE(input_.stroke.active());
  // Back on the board and lifted there: nothing was left to commit.
  move(1, cell_point({3, 0}));
  up(1, cell_point({3, 0}));
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_EQ(input_.toolbox.tool, ToolKind::Metal);
}

TEST_F(TouchTest, EscapeOrALessonResetBeforeTheLiftPlacesNothing) {
  for (const ToolKind t : {ToolKind::Metal, ToolKind::Via}) {
    input_ = InputState{};
    paint_mode(t);
    down(1, cell_point({0, 0}));
    cancel_all_preview_interaction(input_);
    EXPECT_FALSE(input_.pending_tap.has_value());
    move(1, cell_point({0, 0}));
    up(1, cell_point({1, 1}));
    EXPECT_TRUE(input_.commands.empty()) << static_cast<int>(t);
  }
}

// ---- Pinch ----------------------------------------------------------------------

TEST_F(TouchTest, SpreadingTwoFingersPansByTheCentroidAndZoomsAboutIt) {
  paint_mode(ToolKind::Metal);
  down(1, {500, 400});
  down(2, {600, 400});
  ASSERT_TRUE(input_.pinch.has_value());
  EXPECT_EQ(input_.pinch->distance, 100.0f);
  EXPECT_EQ(input_.pinch->centroid, (Vec2{550, 400}));
  EXPECT_TRUE(input_.camera_actions.empty());

  move(2, {650, 400});
  ASSERT_EQ(input_.camera_actions.size(), 2u);
  EXPECT_EQ(std::get<camera_actions::Pan>(input_.camera_actions[0]), (camera_actions::Pan{25, 0}));
  EXPECT_EQ(std::get<camera_actions::ZoomFactor>(input_.camera_actions[1]),
            (camera_actions::ZoomFactor{1.5f, {575, 400}}));
  EXPECT_EQ(input_.pinch->distance, 150.0f);

  // Pinching back in zooms out relative to the previous move.
  input_.camera_actions.clear();
  move(2, {635, 400});
  ASSERT_EQ(zooms().size(), 1u);
  EXPECT_FLOAT_EQ(zooms()[0].ratio, 135.0f / 150.0f);
  // The centroid is 7.5 pixels off: no pan yet.
  EXPECT_TRUE(pans().empty());

  // The finger left becomes the primary and the pointer; the pinch ends with the pair.
  up(1, {500, 400});
  EXPECT_EQ(input_.primary_touch, 2u);
  EXPECT_EQ(input_.last_touch_position, (Vec2{635, 400}));
  EXPECT_FALSE(input_.pinch.has_value());
  EXPECT_TRUE(input_.multi_touch);
  up(2, {635, 400});
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_TRUE(touch_idle());
}

TEST_F(TouchTest, TheCentroidPansOnlyInStepsOfTenPixels) {
  input_.toolbox.mode = EditorMode::Interact;
  down(1, {500, 400});
  down(2, {600, 400});
  // Each finger in turn moves 12 pixels: the centroid is 6 pixels off, then 12.
  move(1, {512, 400});
  EXPECT_TRUE(pans().empty());
  EXPECT_EQ(input_.pinch->centroid, (Vec2{550, 400}));
  move(2, {612, 400});
  EXPECT_EQ(pans(), (std::vector<camera_actions::Pan>{{12, 0}}));
  EXPECT_EQ(input_.pinch->centroid, (Vec2{562, 400}));
  // The finger distance went 100 -> 88 -> 100.
  ASSERT_EQ(zooms().size(), 2u);
  EXPECT_FLOAT_EQ(zooms()[0].ratio, 0.88f);
  EXPECT_FLOAT_EQ(zooms()[1].ratio, 100.0f / 88.0f);
}

TEST_F(TouchTest, PinchCentroidAndDistanceFollowTheTableOrder) {
  TouchTable table;
  EXPECT_EQ(touch::pinch_distance(table), std::nullopt);
  table.set(7, {10, 20});
  EXPECT_EQ(touch::pinch_centroid(table), (Vec2{10, 20}));
  EXPECT_EQ(touch::pinch_distance(table), std::nullopt);
  table.set(3, {40, 60});
  table.set(9, {100, 100});
  EXPECT_EQ(touch::pinch_centroid(table), (Vec2{50, 60}));
  // The first two fingers down, whatever their ids.
  EXPECT_EQ(touch::pinch_distance(table), 50.0f);
  table.erase(7);
  EXPECT_EQ(touch::pinch_distance(table), std::hypot(60.0f, 40.0f));
}

// ---- Toolbox --------------------------------------------------------------------

TEST_F(TouchTest, HoldingAToolboxItemOpensItsPickerAndTheLiftDoesNotAlsoClick) {
  struct Case {
    const char* name;
    size_t slot;
    bool toolbox::ToolboxState::*picker;
    ToolKind tool_after;
  };
  const std::vector<Case> cases = {
      {"mode button", tb::kModeSlot, &toolbox::ToolboxState::mode_picker_open, ToolKind::Via},
      {"metal", tb::tool_slot(ToolKind::Metal), &toolbox::ToolboxState::metal_picker_open, ToolKind::Metal},
      {"port", tb::tool_slot(ToolKind::Port), &toolbox::ToolboxState::port_picker_open, ToolKind::Port},
  };
  for (const Case& c : cases) {
    input_ = InputState{};
    paint_mode(ToolKind::Via);
    down(1, slot(c.slot), kT0);
    ASSERT_TRUE(input_.touch_toolbox_hold.has_value()) << c.name;
    timers(at_seconds(0.3));
    EXPECT_FALSE(input_.toolbox.*c.picker) << c.name;
    timers(at_seconds(0.4));
    EXPECT_TRUE(input_.toolbox.*c.picker) << c.name;
    up(1, slot(c.slot), at_seconds(0.6));
    // The picker stays open; the mode is not cycled and the tool not toggled.
    EXPECT_TRUE(input_.toolbox.*c.picker) << c.name;
    EXPECT_EQ(input_.toolbox.mode, EditorMode::Paint) << c.name;
    EXPECT_EQ(input_.toolbox.tool, c.tool_after) << c.name;
    EXPECT_FALSE(input_.touch_toolbox_hold.has_value()) << c.name;
    EXPECT_TRUE(touch_idle()) << c.name;
  }
}

TEST_F(TouchTest, ToolboxTapsActOnLift) {
  paint_mode(ToolKind::Via);
  // Touching a tool does nothing until the finger lifts.
  down(1, tool(ToolKind::SiliconN));
  EXPECT_EQ(input_.toolbox.tool, ToolKind::Via);
  up(1, tool(ToolKind::SiliconN), at_seconds(0.1));
  EXPECT_EQ(input_.toolbox.tool, ToolKind::SiliconN);
  EXPECT_TRUE(input_.toolbox.hovered.is_none());

  // A tap on the Port tool selects it without the picker, a second tap changes nothing.
  tap(tool(ToolKind::Port));
  EXPECT_EQ(input_.toolbox.tool, ToolKind::Port);
  tap(tool(ToolKind::Port));
  EXPECT_FALSE(input_.toolbox.port_picker_open);

  // A tap on the mode button cycles the mode instead of opening the picker.
  for (const EditorMode next : {EditorMode::Erase, EditorMode::Select, EditorMode::Interact, EditorMode::Paint}) {
    tap(slot(tb::kModeSlot));
    EXPECT_EQ(input_.toolbox.mode, next);
    EXPECT_FALSE(input_.toolbox.mode_picker_open);
  }
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_TRUE(touch_idle());
}

TEST_F(TouchTest, AToolboxHoldEndsWhenTheFingerSlidesOffOrASecondLands) {
  // Sliding from Metal onto Via drops the hold; the lift then selects Via.
  paint_mode(ToolKind::SiliconP);
  down(1, tool(ToolKind::Metal), kT0);
  move(1, tool(ToolKind::Via), at_seconds(0.1));
  timers(at_seconds(0.5));
  EXPECT_FALSE(input_.touch_toolbox_hold.has_value());
  EXPECT_FALSE(input_.toolbox.metal_picker_open);
  up(1, tool(ToolKind::Via), at_seconds(0.6));
  EXPECT_EQ(input_.toolbox.tool, ToolKind::Via);

  // A second finger on the board ends the hold before it fires.
  down(1, tool(ToolKind::Port), kT0);
  down(2, cell_point({0, 0}), at_seconds(0.1));
  timers(at_seconds(0.5));
  EXPECT_FALSE(input_.toolbox.port_picker_open);
  EXPECT_FALSE(input_.touch_toolbox_hold.has_value());
}

// ---- Settings menu --------------------------------------------------------------

TEST_F(TouchTest, TheOpenSettingsMenuTakesEveryTouchAndItsItemsActOnLift) {
  paint_mode(ToolKind::Metal);
  input_.toolbox.settings_open = true;
  const Vec2 export_item = centre_of(geometry().settings_menu.items[1]);
  down(1, export_item);
  EXPECT_TRUE(input_.board_io_actions.empty());
  EXPECT_EQ(input_.toolbox.settings_hover, SettingsItem::ExportJson);
  up(1, export_item);
  EXPECT_EQ(input_.board_io_actions, std::vector<BoardIoAction>{BoardIoAction::Export});
  EXPECT_FALSE(input_.toolbox.settings_open);

  // A touch on the board while the menu is open closes it and paints nothing.
  input_.toolbox.settings_open = true;
  down(1, cell_point({0, 0}));
  move(1, cell_point({3, 0}));
  EXPECT_FALSE(input_.stroke.active());
  EXPECT_FALSE(input_.hover.cell.has_value());
  up(1, cell_point({3, 0}));
  EXPECT_FALSE(input_.toolbox.settings_open);
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_TRUE(touch_idle());

  // The platform cancelling the touch closes the menu.
  input_.toolbox.settings_open = true;
  down(1, export_item);
  touch(1, TouchPhase::Cancelled, export_item);
  EXPECT_FALSE(input_.toolbox.settings_open);
  EXPECT_EQ(input_.board_io_actions.size(), 1u);
}

// Every finger the editor saw go down is gone once it lifts, and one it never saw go down
// (a layer above took its touch-down) leaves nothing behind.
TEST_F(TouchTest, FingersTheEditorNeverSawGoDownLeaveNothingBehind) {
  paint_mode(ToolKind::Metal);
  move(7, cell_point({0, 0}));
  EXPECT_TRUE(touch_idle());
  up(7, cell_point({0, 0}));
  touch(8, TouchPhase::Cancelled, cell_point({1, 0}));
  EXPECT_TRUE(touch_idle());
  EXPECT_TRUE(input_.commands.empty());

  // A finger down when the settings menu opens still lifts out of the table.
  down(1, cell_point({0, 0}));
  input_.toolbox.settings_open = true;
  move(1, cell_point({2, 0}));
  up(1, cell_point({2, 0}));
  EXPECT_TRUE(input_.touches.empty());
  EXPECT_FALSE(input_.primary_touch.has_value());
}

TEST_F(TouchTest, ResetBoardIsHeldByFinger) {
  const Vec2 reset_item = centre_of(geometry().settings_menu.items[2]);
  struct Case {
    double lift_after;
    bool resets;
  };
  for (const Case c : {Case{2.5, false}, Case{3.0, true}}) {
    input_ = InputState{};
    paint_mode(ToolKind::Metal);
    input_.toolbox.settings_open = true;
    down(1, reset_item, kT0);
    ASSERT_TRUE(input_.toolbox.reset_hold.has_value());
    for (double t = 0.5; t <= c.lift_after + 1e-9; t += 0.5) timers(at_seconds(t));
    up(1, reset_item, at_seconds(c.lift_after + 0.1));
    EXPECT_EQ(input_.board_io_actions.size(), c.resets ? 1u : 0u) << c.lift_after;
    // An early lift abandons the hold and leaves the menu open.
    EXPECT_EQ(input_.toolbox.settings_open, !c.resets) << c.lift_after;
    EXPECT_FALSE(input_.toolbox.reset_hold.has_value()) << c.lift_after;
    EXPECT_TRUE(input_.commands.empty()) << c.lift_after;
  }
}

// ---- Select ---------------------------------------------------------------------

class TouchSelectTest : public TouchTest {
 protected:
  TouchSelectTest() {
    edit_board({edits::PaintMetalTrace{{{{1, 1}, 0}, {{2, 1}, 0}, {{4, 4}, 0}}}});
    input_.toolbox.mode = EditorMode::Select;
  }
};

TEST_F(TouchSelectTest, TapsSelectAnOccupiedCellOrDeselect) {
  struct Case {
    const char* name;
    std::vector<Cell> selected_before;
    Cell tapped;
    std::vector<Cell> selected_after;
  };
  const std::vector<Case> cases = {
      {"occupied cell, nothing selected", {}, {4, 4}, {{4, 4}}},
      {"empty cell, nothing selected", {}, {3, 3}, {}},
      {"outside the selection", {{1, 1}, {2, 1}}, {4, 4}, {}},
      // A 9-pixel wobble is still a tap.
      {"wobble", {}, {1, 1}, {{1, 1}}},
  };
  for (const Case& c : cases) {
    input_.selection.reset();
    if (!c.selected_before.empty()) {
      input_.selection.selected = c.selected_before;
      input_.selection.revision = sim_.board.revision();
    }
    const Vec2 p = cell_point(c.tapped);
    down(1, p);
    EXPECT_FALSE(input_.selection.marquee_active()) << c.name;
    move(1, {p.x + 9.0f, p.y});
    up(1, {p.x + 9.0f, p.y});
    EXPECT_EQ(input_.selection.selected, c.selected_after) << c.name;
    EXPECT_TRUE(input_.commands.empty()) << c.name;
    EXPECT_TRUE(touch_idle()) << c.name;
  }
}

TEST_F(TouchSelectTest, ADragMarqueesMovesOrPlacesADuplicate) {
  // From an empty cell: a marquee.
  down(1, cell_point({0, 0}));
  move(1, cell_point({2, 2}));
  EXPECT_TRUE(input_.selection.marquee_active());
  up(1, cell_point({2, 2}));
  ASSERT_EQ(input_.selection.selected, (std::vector<Cell>{{1, 1}, {2, 1}}));

  // From a selected cell: the selection moves, committed on lift.
  down(1, cell_point({1, 1}));
  EXPECT_TRUE(input_.selection.moving);
  move(1, cell_point({1, 3}));
  up(1, cell_point({1, 3}));
  const BoardEdit* edit = only_edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(*edit, BoardEdit(edits::MoveCells{{{1, 1}, {2, 1}}, 0, 2}));
  apply_queued();
  EXPECT_EQ(input_.selection.selected, (std::vector<Cell>{{1, 3}, {2, 3}}));

  // During duplicate placement a drag anywhere places the copy.
  apply_duplicate_selection(input_, &sim_.board);
  ASSERT_TRUE(input_.selection.duplicating);
  down(1, cell_point({6, 6}));
  move(1, cell_point({6, 0}));
  up(1, cell_point({6, 0}));
  edit = only_edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(*edit, BoardEdit(edits::DuplicateCells{{{1, 3}, {2, 3}}, 0, -6}));
  EXPECT_TRUE(touch_idle());
}

TEST_F(TouchSelectTest, ASecondFingerCancelsTheSelectionGesture) {
  input_.selection.selected = {{1, 1}, {2, 1}};
  input_.selection.revision = sim_.board.revision();
  down(1, cell_point({1, 1}));
  move(1, cell_point({1, 3}));
  down(2, cell_point({5, 5}));
  EXPECT_FALSE(input_.selection.moving);
  EXPECT_EQ(input_.selection.move_offset, CellOffset{});
  up(2, cell_point({5, 5}));
  up(1, cell_point({1, 3}));
  EXPECT_TRUE(input_.commands.empty());
  // The selection itself stays.
  EXPECT_EQ(input_.selection.selected, (std::vector<Cell>{{1, 1}, {2, 1}}));
}

// ---- Interact -------------------------------------------------------------------

TEST_F(TouchTest, InteractTapsToggleInputsAndDragsPanWithoutToggling) {
  put_port({2, 2}, Port{PortKind::Input, "I1", false, 16});
  input_.toolbox.mode = EditorMode::Interact;
  const Vec2 p = cell_point({2, 2});

  // A 9-pixel wobble is still a tap.
  down(1, p);
  move(1, {p.x + 9.0f, p.y});
  up(1, {p.x + 9.0f, p.y});
  const auto* click = only_command_as<commands::ApplyEditsUnrecorded>(input_.commands);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->edits, (std::vector<BoardEdit>{edits::SetPort{{2, 2}, Port{PortKind::Input, "I1", true, 16}}}));
  EXPECT_TRUE(input_.camera_actions.empty());

  // Crossing 10 pixels starts the drag; the pan is the movement after that.
  input_.commands.clear();
  down(1, p);
  move(1, {p.x + 12.0f, p.y});
  EXPECT_EQ(input_.interact_touch.state, InteractPressState::Dragging);
  EXPECT_TRUE(input_.camera_actions.empty());
  move(1, {p.x + 30.0f, p.y + 5.0f});
  up(1, {p.x + 30.0f, p.y + 5.0f});
  EXPECT_EQ(pans(), (std::vector<camera_actions::Pan>{{18, 5}}));
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_TRUE(touch_idle());

  // A second finger on the port tap abandons the click.
  input_.camera_actions.clear();
  down(1, p);
  down(2, cell_point({0, 0}));
  up(2, cell_point({0, 0}));
  up(1, p);
  EXPECT_TRUE(input_.commands.empty());
}

// ---- Outside input --------------------------------------------------------------

TEST_F(TouchTest, NonFinitePointsAndRunawayFingerCountsAreAbsorbed) {
  paint_mode(ToolKind::Metal);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  handle_touch_window_event(input_, we::Touch{1, TouchPhase::Started, nan, 10.0}, context(), kT0);
  EXPECT_TRUE(input_.touches.empty());

  // A known finger reporting a broken position lifts where it last was.
  down(1, cell_point({2, 0}));
  handle_touch_window_event(input_, we::Touch{1, TouchPhase::Ended, 1e300, nan}, context(), kT0);
  EXPECT_EQ(painted_cells(), (std::vector<Cell>{{2, 0}}));
  EXPECT_TRUE(touch_idle());

  // A platform that never reports lifts cannot grow the table without bound.
  for (uint64_t id = 1; id <= 100; ++id) down(id, {100.0f + static_cast<float>(id), 100.0f});
  EXPECT_EQ(input_.touches.size(), TouchTable::kMaxTouches);
  for (uint64_t id = 1; id <= 100; ++id) up(id, {100.0f, 100.0f});
  EXPECT_TRUE(touch_idle());
}

TEST_F(TouchTest, OtherWindowEventsAreIgnored) {
  paint_mode(ToolKind::Metal);
  handle_touch_window_event(input_, we::CursorMoved{10, 10}, context(), kT0);
  handle_touch_window_event(input_, we::MouseInput{input::MouseButton{}, true}, context(), kT0);
  EXPECT_FALSE(input_.cursor.has_value());
  EXPECT_FALSE(input_.stroke.active());
  EXPECT_EQ(input_.input_source, InputSource::Undetermined);
}

}  // namespace
}  // namespace sim_shell::input
