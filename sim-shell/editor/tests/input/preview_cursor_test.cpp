/*
 * Covers the state that decides what the user sees around the pointer: the preview built from a
 * stroke, the cursor shape, a selection that must stay in step with the board, and the reset for
 * the tutorial. The plain tests fill in small structs by hand and call one function on them. The
 * fixture tests need a board and screen geometry, because cursor shapes depend on what lies under
 * a position. Selection and board are linked only by revision numbers, which the selection
 * compares whenever it is synced.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input_fixture.h"
#include "sim_shell/input/preview.h"
#include "sim_shell/input/selection.h"
#include "sim_shell/input/toolbox_bridge.h"
#include "sim_shell/input/ui_cursor.h"

namespace sim_shell::input {
namespace {

namespace cell = sim_core::cell;
namespace edits = sim_core::board::edits;
namespace grid = sim_render::grid;
using namespace testing_support;

// Each row builds a two-cell stroke, and preview_view turns its tool into a kind and an erase
// layer. Paint tools leave the layer at Everything; the erase tools narrow it to one layer.
TEST(PreviewView, KindAndEraseLayerFollowTheStrokesTool) {
  struct Case {
    ActiveTool tool;
    uint8_t param;
    grid::PreviewKind kind;
    grid::EraseLayer layer;
  };
  // The parameter is passed through as silicon_kind whatever the tool. The rows with 1 and 2 prove
  // this, since a 0 could just as well be a default.
  const std::vector<Case> cases = {
      {ActiveTool::EraseMetal, 0, grid::PreviewKind::Erase, grid::EraseLayer::Metal},
      {ActiveTool::EraseMetalBridge, 0, grid::PreviewKind::Erase, grid::EraseLayer::Bridge},
      {ActiveTool::EraseSilicon, 1, grid::PreviewKind::Erase, grid::EraseLayer::Silicon},
      {ActiveTool::EraseVia, 0, grid::PreviewKind::Erase, grid::EraseLayer::Via},
      {ActiveTool::ErasePort, 2, grid::PreviewKind::Erase, grid::EraseLayer::Port},
      {ActiveTool::PaintMetal, 0, grid::PreviewKind::Metal, grid::EraseLayer::Everything},
      {ActiveTool::PaintMetalBridge, 0, grid::PreviewKind::Bridge, grid::EraseLayer::Everything},
      {ActiveTool::PaintNSilicon, 0, grid::PreviewKind::NSilicon, grid::EraseLayer::Everything},
      {ActiveTool::PaintPSilicon, 0, grid::PreviewKind::PSilicon, grid::EraseLayer::Everything},
      {ActiveTool::PlaceVia, 0, grid::PreviewKind::Via, grid::EraseLayer::Everything},
  };
  for (const Case& c : cases) {
    StrokeEditor editor;
    PreviewStroke stroke;
    // The path runs from (0,0) to (0,1), so the first cell connects north and the second south: y
    // grows towards north.
    stroke.cells = {{0, 0}, {0, 1}};
    stroke.tool = c.tool;
    stroke.tool_param = c.param;
    stroke.traces = stroke.path_traces(nullptr);
    editor.stroke = stroke;
    // An editor without a stroke reports valid, as the end of the test shows, so false is the
    // value that proves the flag is copied.
    editor.valid = false;
    std::vector<grid::PreviewEntry> entries;
    const grid::PreviewView view = preview_view(editor, entries);
    EXPECT_EQ(view.kind, c.kind) << static_cast<int>(c.tool);
    EXPECT_EQ(view.erase_layer, c.layer) << static_cast<int>(c.tool);
    EXPECT_EQ(view.silicon_kind, c.param);
    EXPECT_FALSE(view.valid);
    ASSERT_EQ(view.entries.size(), 2u);
    EXPECT_EQ(view.entries[0], (grid::PreviewEntry{{0, 0}, cell::kNorth}));
    EXPECT_EQ(view.entries[1], (grid::PreviewEntry{{0, 1}, cell::kSouth}));
  }
  // The buffer starts with a stale entry, to show that leftovers of an earlier stroke do not reach
  // the view of an idle editor.
  std::vector<grid::PreviewEntry> entries = {{{5, 5}, 0}};
  const grid::PreviewView none = preview_view(StrokeEditor{}, entries);
  EXPECT_EQ(none.kind, grid::PreviewKind::None);
  EXPECT_TRUE(none.entries.empty());
  EXPECT_TRUE(none.valid);
}

// Metal at (0,0), an input port at (2,0).
class CursorTest : public InputFixture {
 protected:
  CursorTest() {
    edit_board({edits::PaintMetalTrace{{{{0, 0}, 0}}}});
    put_port({2, 0}, Port{PortKind::Input, "I1", false, 16});
  }
  // Hands the position over directly instead of sending a pointer event, so a test can probe
  // several cells in a row without changing input state.
  UiCursor over(Cell c) const {
    const Vec2 p = screen_of_cell(c);
    return grid_cursor_at_screen(input_, p.x, p.y, context());
  }
};

TEST_F(CursorTest, BoardCursorByMode) {
  input_.toolbox.mode = EditorMode::Interact;
  EXPECT_EQ(over({2, 0}), UiCursor::Pointer);
  EXPECT_EQ(over({0, 0}), UiCursor::Default);

  paint_mode(ToolKind::Metal);
  EXPECT_EQ(over({5, 5}), UiCursor::Crosshair);
  // The marker is set by hand. NotAllowed needs the flag and a matching cell: (5,5) gets it, while
  // its neighbour (4,5) keeps the crosshair.
  input_.invalid_place = InvalidPlace{true, {5, 5}};
  EXPECT_EQ(over({5, 5}), UiCursor::NotAllowed);
  EXPECT_EQ(over({4, 5}), UiCursor::Crosshair);
  input_.toolbox.tool.reset();
  EXPECT_EQ(over({4, 5}), UiCursor::Default);

  input_.toolbox.mode = EditorMode::Erase;
  // In Erase mode the crosshair appears only where the chosen tool has something to remove, so the
  // metal tool shows it on (0,0) but not on the port at (2,0).
  input_.toolbox.tool = ToolKind::Metal;
  EXPECT_EQ(over({0, 0}), UiCursor::Crosshair);
  EXPECT_EQ(over({2, 0}), UiCursor::Default);
  input_.toolbox.tool = ToolKind::Port;
  EXPECT_EQ(over({2, 0}), UiCursor::Crosshair);
  // The port eraser also filters by kind. The port at (2,0) is an input, so with Clock chosen
  // there is nothing to erase.
  input_.toolbox.port_kind = PortKind::Clock;
  EXPECT_EQ(over({2, 0}), UiCursor::Default);

  input_.toolbox.mode = EditorMode::Select;
  // (1,0) lies between the two selected cells but is not selected itself, so it offers a new
  // marquee and not a move.
  input_.selection.selected = {{0, 0}, {2, 0}};
  EXPECT_EQ(over({2, 0}), UiCursor::Move);
  EXPECT_EQ(over({1, 0}), UiCursor::Crosshair);
}

TEST_F(CursorTest, MouseCursorPrefersDragsThenTheToolbox) {
  paint_mode(ToolKind::Metal);
  // No pointer event has been sent yet, so the shape is Default although a tool is chosen.
  EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Default);
  move_to_cell({0, 0});
  EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Crosshair);
  move_to(centre_of(geometry().bar.slots[2]));
  EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Pointer);
  move_to(centre_of(geometry().history.panel));
  EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Pointer);

  // With a picker open, only the picker and the bar items point.
  input_.toolbox.metal_picker_open = true;
  // The same cell gave a crosshair a moment ago; the open picker takes the board out of play.
  move_to_cell({0, 0});
  EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Default);
  move_to(centre_of(geometry().metal_picker.items[1]));
  EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Pointer);
  input_.toolbox.metal_picker_open = false;

  // The pointer does not move from here on, so Grab comes from the held key and Grabbing from the
  // pan anchor, whatever lies underneath.
  input_.space_held = true;
  EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Grab);
  input_.pan_anchor = Vec2{1, 1};
  EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Grabbing);
}

// sync_revision keeps a selection whose revision equals the board's. If the board has reached the
// pending revision, that one becomes the current one; any other value drops the selection.
TEST(SelectionRevision, FollowsItsOwnCommitAndDropsOnAnyOtherChange) {
  sim_core::board::Board board;
  board.set_revision(10);
  SelectionEditor selection;
  selection.selected = {{1, 1}};
  selection.revision = 10;
  selection.sync_revision(&board);
  EXPECT_EQ(selection.selected.size(), 1u);

  // Its own commit is expected at 11.
  selection.pending_revision = 11;
  board.set_revision(11);
  selection.sync_revision(&board);
  EXPECT_EQ(selection.revision, 11u);
  EXPECT_FALSE(selection.pending_revision.has_value());
  EXPECT_EQ(selection.selected.size(), 1u);

  // Without a board nothing changes.
  selection.sync_revision(nullptr);
  EXPECT_EQ(selection.selected.size(), 1u);

  // Anything else (an undo, an import) drops it.
  board.set_revision(12);
  // The selection now belongs to revision 11 with nothing pending, so 12 matches neither number.
  selection.sync_revision(&board);
  EXPECT_TRUE(selection.selected.empty());
  EXPECT_FALSE(selection.revision.has_value());

  // A selection belonging to no revision survives changes.
  selection.selected = {{2, 2}};
  board.set_revision(13);
  selection.sync_revision(&board);
  EXPECT_EQ(selection.selected.size(), 1u);
}

// The same call starts and ends placement: the first enters it, the second commits if
// duplicate_valid is set and cancels otherwise.
TEST(SelectionDuplicate, SecondCtrlDCommitsAMovedCopyOrCancels) {
  InputState input;
  sim_core::board::Board board;
  board.set_revision(4);
  input.selection.selected = {{0, 0}, {1, 0}};
  apply_duplicate_selection(input, &board);
  ASSERT_TRUE(input.selection.duplicating);
  // Placement starts out invalid, so pressing the shortcut twice without a drag in between commits
  // nothing.
  EXPECT_FALSE(input.selection.duplicate_valid);
  apply_duplicate_selection(input, &board);
  EXPECT_FALSE(input.selection.duplicating);
  EXPECT_TRUE(input.commands.empty());

  apply_duplicate_selection(input, &board);
  // Offset and validity are what a drag would have left behind. Moved by (0,3), the cells (0,0)
  // and (1,0) become (0,3) and (1,3).
  input.selection.duplicate_offset = {0, 3};
  input.selection.duplicate_valid = true;
  apply_duplicate_selection(input, &board);
  const auto* commit = only_command_as<sim_core::sim::commands::ApplyEdits>(input.commands);
  ASSERT_NE(commit, nullptr);
  EXPECT_EQ(commit->edits, (std::vector<BoardEdit>{edits::DuplicateCells{{{0, 0}, {1, 0}}, 0, 3}}));
  EXPECT_EQ(input.selection.selected, (std::vector<Cell>{{0, 3}, {1, 3}}));
  // The command is only queued, so the selection still belongs to revision 4. It expects 5, and
  // the next sync keeps it only if the board gets exactly there.
  EXPECT_EQ(input.selection.revision, 4u);
  EXPECT_EQ(input.selection.pending_revision, 5u);
}

TEST_F(InputFixture, TutorialResetLeavesNoToolNothingOpenAndNothingPending) {
  paint_mode(ToolKind::Port);
  // Each field checked below is first given a value other than its cleared one, so that the reset
  // itself has to do the work.
  input_.toolbox.port_picker_open = true;
  input_.toolbox.port_picker_hover = sim_vocabulary::toolbox::PortPickerItem::Clock;
  input_.toolbox.history_hover = HistoryButton::Undo;
  input_.toolbox.hovered = sim_vocabulary::toolbox::ToolboxHit::tool_item(ToolKind::Port);
  input_.port_press = true;
  input_.pending_tap = PendingTap{};
  input_.port_touch = 3;
  input_.invalid_place.flag = true;
  begin_stroke(input_, ActiveTool::PaintMetal, 0, screen_of_cell({0, 0}), context());

  clear_tool_selection_for_tutorial(input_);
  EXPECT_FALSE(input_.toolbox.tool.has_value());
  EXPECT_FALSE(input_.toolbox.port_picker_open);
  EXPECT_EQ(input_.toolbox.port_picker_hover, sim_vocabulary::toolbox::PortPickerItem::None);
  EXPECT_EQ(input_.toolbox.history_hover, HistoryButton::None);
  EXPECT_TRUE(input_.toolbox.hovered.is_none());
  EXPECT_FALSE(input_.stroke.active());
  EXPECT_FALSE(input_.port_press);
  EXPECT_FALSE(input_.pending_tap.has_value());
  EXPECT_FALSE(input_.port_touch.has_value());
  EXPECT_FALSE(input_.invalid_place.flag);
  // The mode itself is the tutorial's to set.
  EXPECT_EQ(input_.toolbox.mode, EditorMode::Paint);
}

}  // namespace
}  // namespace sim_shell::input
