/*
 * Drives Select mode through pointer and key events and checks the three gestures it offers:
 * marquee, move and duplicate. A press records its kind in input_.select_press, moves update the
 * state in input_.selection, and a release ends the gesture, queuing at most one command. The
 * board changes only when apply_queued runs, and the selection learns of it at the next event by
 * comparing revisions. The two tests at the end call the selection operations directly, without a
 * board or over an extreme range.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "sim_shell/input/selection.h"
#include "sim_shell/input/ui_cursor.h"

namespace sim_shell::input {
namespace {

namespace commands = sim_core::sim::commands;
namespace edits = sim_core::board::edits;
namespace modifier_bits = input::modifiers;
using namespace testing_support;

// Single metal dots: a group inside the rectangle (1,1)-(3,3) and three cells just
// outside it, so a marquee has something to leave out and a move something to hit.
class SelectionTest : public InputFixture {
 protected:
  // Listed by y and then by x, the order in which the marquee delivers cells. The tests compare
  // whole vectors, so another order here would fail them.
  const std::vector<Cell> group = {{1, 1}, {3, 1}, {2, 2}, {1, 3}, {3, 3}};

  // Each step has no arms, so the dots stay unconnected and can be moved or copied without cutting
  // a trace.
  SelectionTest() {
    std::vector<sim_core::board::TraceStep> steps;
    for (const Cell c : group) steps.push_back({c, 0});
    for (const Cell c : std::vector<Cell>{{0, 0}, {2, 4}, {-1, 2}}) steps.push_back({c, 0});
    edit_board({edits::PaintMetalTrace{steps}});
    input_.toolbox.mode = EditorMode::Select;
  }

  // The pointer moves before the press, since press() takes no position of its own.
  void drag(Cell from, Cell to) {
    move_to_cell(from);
    press();
    move_to_cell(to);
    release();
  }
  // Needs an empty selection: with the group still selected, the press on (3,3) would start a move
  // and not a marquee. A failed ASSERT leaves only this helper, and the calling test runs on.
  void select_group() {
    drag({3, 3}, {1, 1});
    ASSERT_EQ(input_.selection.selected, group);
  }
  // The modifiers are reset afterwards, so later keys and clicks are not taken as Ctrl
  // combinations.
  void ctrl_d() {
    set_modifiers(modifier_bits::kControl);
    tap_key(character("d"));
    set_modifiers(0);
  }
  // The shell brings the selection up to date before every event; any pointer event
  // does here.
  void nudge() { move_to(*input_.cursor); }

  // Covers the gesture state only. At rest both valid flags are true and both offsets zero;
  // selected and revision are not looked at, so tests check those separately.
  bool idle() const {
    const SelectionEditor& s = input_.selection;
    return !input_.select_press && !s.marquee_active() && s.marquee_cells.empty() && !s.moving && !s.duplicating &&
           s.move_offset == CellOffset{} && s.duplicate_offset == CellOffset{} && s.move_valid && s.duplicate_valid;
  }
  bool occupied(Cell c) const { return sim_.board.get(c) != nullptr; }
};

TEST_F(SelectionTest, MarqueeSelectsTheOccupiedCellsInRowOrder) {
  move_to_cell({3, 3});
  // Nothing is selected yet, so the press becomes a marquee at once, even on an occupied cell.
  press();
  ASSERT_TRUE(input_.select_press.has_value());
  EXPECT_EQ(input_.select_press->kind, PressKind::Marquee);
  move_to_cell({1, 1});
  // Anchor and current cell are kept as dragged, here from the high corner to the low one; the
  // cells found do not depend on the direction.
  EXPECT_EQ(input_.selection.marquee_anchor, (Cell{3, 3}));
  EXPECT_EQ(input_.selection.marquee_current, (Cell{1, 1}));
  EXPECT_EQ(input_.selection.marquee_cells, group);
  // During the drag the cells are only a preview in marquee_cells; the release turns them into the
  // selection.
  EXPECT_TRUE(input_.selection.selected.empty());

  release();
  EXPECT_EQ(input_.selection.selected, group);
  EXPECT_EQ(input_.selection.revision, sim_.board.revision());
  EXPECT_FALSE(input_.selection.pending_revision.has_value());
  EXPECT_TRUE(idle());
  EXPECT_TRUE(input_.commands.empty());
}

TEST_F(SelectionTest, MoveIsOneCommandAndTheSelectionFollowsUntilAnUndo) {
  select_group();
  const uint64_t before = sim_.board.revision();
  move_to_cell({1, 1});
  press();
  EXPECT_TRUE(input_.selection.moving);
  EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Grabbing);
  // The offset is (3,1) minus (1,1), so (2,0). The dot from (1,1) lands on the selected (3,1),
  // which is allowed because that cell moves away too.
  move_to_cell({3, 1});
  EXPECT_EQ(input_.selection.move_offset, (CellOffset{2, 0}));
  EXPECT_TRUE(input_.selection.move_valid);
  release();

  const auto* move = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(move, nullptr);
  // The edit names the source cells and the offset, while the selection already holds the target
  // cells before the board has changed.
  EXPECT_EQ(move->edits, (std::vector<BoardEdit>{edits::MoveCells{group, 2, 0}}));
  const std::vector<Cell> moved = translate_cells(group, 2, 0);
  EXPECT_EQ(input_.selection.selected, moved);
  EXPECT_TRUE(idle());

  apply_queued();
  // The selection expects exactly one revision more. If the move took two steps, the sync in
  // nudge() would drop it.
  ASSERT_EQ(sim_.board.revision(), before + 1);
  nudge();
  EXPECT_EQ(input_.selection.selected, moved);
  EXPECT_EQ(input_.selection.revision, before + 1);
  EXPECT_TRUE(occupied({5, 3}));
  EXPECT_FALSE(occupied({1, 1}));
  // Over a selected cell the pointer offers to move it.
  move_to_cell({5, 3});
  EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Move);

  set_modifiers(modifier_bits::kControl);
  tap_key(character("z"));
  apply_queued();
  // The undo gives the board a revision the selection does not expect, so the selection is dropped
  // and not shifted back to the old cells.
  nudge();
  EXPECT_TRUE(input_.selection.selected.empty());
  EXPECT_TRUE(occupied({1, 1}));
}

TEST_F(SelectionTest, RefusedMoveShowsInvalidAndChangesNothing) {
  select_group();
  const uint64_t before = sim_.board.revision();
  move_to_cell({1, 1});
  press();
  // (1,1) would land on the unselected (0,0).
  move_to_cell({0, 0});
  EXPECT_EQ(input_.selection.move_offset, (CellOffset{-1, -1}));
  EXPECT_FALSE(input_.selection.move_valid);
  // Releasing an invalid move only ends the drag: the selection stays on its old cells and
  // move_valid returns to true, as idle() demands.
  release();
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_EQ(input_.selection.selected, group);
  EXPECT_EQ(sim_.board.revision(), before);
  EXPECT_TRUE(idle());
}

TEST_F(SelectionTest, DuplicateDragCommitsOneCopyAndSelectsIt) {
  select_group();
  ctrl_d();
  ASSERT_TRUE(input_.selection.duplicating);
  // The copy is placed by a drag that may start anywhere on the board.
  move_to_cell({10, 10});
  press();
  EXPECT_EQ(input_.select_press->kind, PressKind::Duplicate);
  move_to_cell({10, 15});
  // The offset is measured from the pressed cell, not from the group: (10,15) minus (10,10) is
  // (0,5), so (1,1) is copied to (1,6).
  EXPECT_EQ(input_.selection.duplicate_offset, (CellOffset{0, 5}));
  EXPECT_TRUE(input_.selection.duplicate_valid);
  release();

  const auto* copy = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->edits, (std::vector<BoardEdit>{edits::DuplicateCells{group, 0, 5}}));
  const std::vector<Cell> copies = translate_cells(group, 0, 5);
  EXPECT_EQ(input_.selection.selected, copies);
  EXPECT_TRUE(idle());
  apply_queued();
  nudge();
  EXPECT_EQ(input_.selection.selected, copies);
  // Unlike after a move, the source cell is still occupied.
  EXPECT_TRUE(occupied({1, 1}));
  EXPECT_TRUE(occupied({1, 6}));
}

TEST_F(SelectionTest, DuplicateDraggedBackOntoItselfCommitsNothing) {
  select_group();
  ctrl_d();
  move_to_cell({10, 10});
  press();
  move_to_cell({10, 11});
  // One row up, the copies land on (1,2), (3,2), (2,3), (1,4) and (3,4), all free.
  EXPECT_TRUE(input_.selection.duplicate_valid);
  // (1,1) would be copied onto the selected (1,3).
  move_to_cell({10, 12});
  EXPECT_FALSE(input_.selection.duplicate_valid);
  move_to_cell({10, 10});
  // With a zero offset each copy would lie on its own source. The sources stay in place, so
  // selected cells block a copy although they do not block a move.
  EXPECT_FALSE(input_.selection.duplicate_valid);
  // Dropping an invalid copy cancels placement and leaves the originals selected.
  release();
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_EQ(input_.selection.selected, group);
  EXPECT_TRUE(idle());
}

TEST_F(SelectionTest, SecondCtrlDAndDeleteEndPlacementWithoutCommitting) {
  struct Case {
    const char* name;
    std::function<void()> second;
  };
  const Case cases[] = {
      {"Ctrl+D", [this] { ctrl_d(); }},
      {"Delete", [this] { tap_key(named(input::NamedKey::Delete)); }},
      {"Backspace", [this] { tap_key(named(input::NamedKey::Backspace)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pass ends with the group still selected, so it is cleared before select_group() drags
    // from (3,3) again.
    clear_selection_state(input_);
    select_group();
    ctrl_d();
    ASSERT_TRUE(input_.selection.duplicating);
    c.second();
    EXPECT_TRUE(input_.commands.empty());
    EXPECT_EQ(input_.selection.selected, group);
    EXPECT_TRUE(idle());
  }
  // Outside placement, Delete removes the selection as one command.
  tap_key(named(input::NamedKey::Delete));
  const auto* del = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->edits, (std::vector<BoardEdit>{edits::DeleteCells{group}}));
  EXPECT_TRUE(input_.selection.selected.empty());
}

TEST_F(SelectionTest, ShortDragBesideTheSelectionDeselectsLongerOneStartsAMarquee) {
  struct Case {
    float pixels;
    bool marquee;
  };
  // The two distances lie on either side of the drag threshold. Even 5 pixels stay within cell
  // (6,6), so the decision rests on pixels and not on reaching another cell.
  for (const Case c : {Case{3.0f, false}, Case{5.0f, true}}) {
    SCOPED_TRACE(c.pixels);
    clear_selection_state(input_);
    select_group();
    const Vec2 start = screen_of_cell({6, 6});
    move_to(start);
    press();
    // With a selection present, a press beside it may still become a click that deselects or a
    // marquee, so its kind stays open until the pointer moves far enough or is released.
    EXPECT_EQ(input_.select_press->kind, PressKind::Undecided);
    move_to({start.x + c.pixels, start.y});
    EXPECT_EQ(input_.selection.marquee_active(), c.marquee);
    if (c.marquee) {
      EXPECT_EQ(input_.select_press->kind, PressKind::Marquee);
      EXPECT_EQ(input_.selection.marquee_anchor, (Cell{6, 6}));
      EXPECT_EQ(input_.selection.marquee_current, (Cell{6, 6}));
      // Starting the marquee drops the old selection at once, whereas the short drag keeps it
      // until the release.
      EXPECT_TRUE(input_.selection.selected.empty());
    } else {
      EXPECT_EQ(input_.selection.selected, group);
    }
    release();
    // Both cases end empty for different reasons: the short drag deselects, and the marquee covers
    // only the free cell (6,6).
    EXPECT_TRUE(input_.selection.selected.empty());
    EXPECT_TRUE(idle());
    EXPECT_TRUE(input_.commands.empty());
  }
}

TEST_F(SelectionTest, PanelButtonsDuplicateAndDeleteByClick) {
  select_group();
  const auto buttons = geometry().selection_actions;
  click_at(centre_of(buttons.items[0]));
  EXPECT_TRUE(input_.selection.duplicating);
  EXPECT_EQ(input_.selection.selected, group);
  // The button during placement cancels it.
  click_at(centre_of(buttons.items[1]));
  EXPECT_FALSE(input_.selection.duplicating);
  EXPECT_TRUE(input_.commands.empty());
  // The same button again: placement is over, so this click deletes.
  click_at(centre_of(buttons.items[1]));
  const auto* del = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->edits, (std::vector<BoardEdit>{edits::DeleteCells{group}}));
  EXPECT_FALSE(input_.select_press.has_value());
}

TEST_F(SelectionTest, GestureEndingOverTheToolboxClicksNothingThere) {
  // Gives the history an entry, so that an empty stack cannot be the reason why no Undo is queued
  // below.
  sim_.undo_stack.emplace_back();
  move_to_cell({6, 6});
  press();
  // The gesture belongs to the board because it was pressed there; releasing it over the undo
  // button must not count as a click on that button.
  move_to(centre_of(geometry().history.items[0]));
  release();
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_TRUE(idle());
  // A plain click there still undoes.
  click_at(centre_of(geometry().history.items[0]));
  EXPECT_NE(only_command_as<commands::Undo>(input_.commands), nullptr);
}

TEST_F(SelectionTest, SpaceDragAndMiddleButtonPanInsteadOfSelecting) {
  select_group();
  struct Case {
    const char* name;
    MouseButtonKind button;
    bool space;
  };
  for (const Case c :
       {Case{"space + left", MouseButtonKind::Left, true}, Case{"middle", MouseButtonKind::Middle, false}}) {
    SCOPED_TRACE(c.name);
    // Emptied on each pass, so the size check below counts only this drag: one move gives one Pan,
    // and press and release add none.
    input_.camera_actions.clear();
    if (c.space) key(named(input::NamedKey::Space), true);
    // (1,1) is selected, so a plain left press here would start a move. Panning has to win over
    // that.
    const Vec2 start = screen_of_cell({1, 1});
    move_to(start);
    press(c.button);
    EXPECT_FALSE(input_.select_press.has_value());
    EXPECT_EQ(mouse_cursor_shape(input_, context()), UiCursor::Grabbing);
    move_to({start.x + 30.0f, start.y});
    release(c.button);
    if (c.space) key(named(input::NamedKey::Space), false);
    ASSERT_EQ(input_.camera_actions.size(), 1u);
    EXPECT_EQ(std::get<camera_actions::Pan>(input_.camera_actions[0]), (camera_actions::Pan{30.0f, 0.0f}));
    EXPECT_EQ(input_.selection.selected, group);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(input_.commands.empty());
  }
}

TEST_F(SelectionTest, EscapeAndModeChangesEndEveryState) {
  struct Setup {
    const char* name;
    std::function<void()> run;
  };
  // Each setup returns with the button still down, so the key arrives in the middle of a drag.
  const Setup setups[] = {
      {"marquee drag",
       [this] {
         move_to_cell({3, 3});
         press();
         move_to_cell({1, 1});
       }},
      {"move drag",
       [this] {
         select_group();
         move_to_cell({1, 1});
         press();
         // The offset (0,4) takes the group to free cells, so this move would be committed on
         // release if the key had not ended it. The duplicate drag below uses the same offset.
         move_to_cell({1, 5});
       }},
      {"duplicate drag",
       [this] {
         select_group();
         ctrl_d();
         move_to_cell({1, 1});
         press();
         move_to_cell({1, 5});
       }},
  };
  struct Ender {
    const char* name;
    input::LogicalKey key;
    EditorMode mode_after;
  };
  const Ender enders[] = {
      {"Escape", named(input::NamedKey::Escape), EditorMode::Select},
      {"B", character("b"), EditorMode::Paint},
      {"E", character("e"), EditorMode::Erase},
      {"1", character("1"), EditorMode::Paint},
  };
  for (const Setup& setup : setups) {
    for (const Ender& ender : enders) {
      SCOPED_TRACE(std::string(setup.name) + " / " + ender.name);
      clear_selection_state(input_);
      // Set again for each pair, because three of the four keys leave Select mode.
      input_.toolbox.mode = EditorMode::Select;
      setup.run();
      tap_key(ender.key);
      EXPECT_EQ(input_.toolbox.mode, ender.mode_after);
      EXPECT_TRUE(input_.selection.selected.empty());
      EXPECT_TRUE(idle());
      // The release of the abandoned drag commits nothing.
      release();
      EXPECT_TRUE(input_.commands.empty());
      EXPECT_TRUE(input_.selection.selected.empty());
    }
  }

  // The mode picker leaving Select ends duplicate placement too.
  clear_selection_state(input_);
  input_.toolbox.mode = EditorMode::Select;
  select_group();
  ctrl_d();
  click_at(centre_of(geometry().bar.slots[0]));
  ASSERT_TRUE(input_.toolbox.mode_picker_open);
  // The enum value serves as the index into the picker's items. The picker must already be open,
  // hence the ASSERT before this click.
  click_at(
      centre_of(geometry().mode_picker.items[static_cast<size_t>(sim_vocabulary::toolbox::ModePickerItem::Paint)]));
  EXPECT_EQ(input_.toolbox.mode, EditorMode::Paint);
  EXPECT_TRUE(input_.selection.selected.empty());
  EXPECT_TRUE(idle());
  EXPECT_TRUE(input_.commands.empty());
}

TEST(SelectionEditorOps, WithoutABoardNothingIsValidatedOrRecorded) {
  InputState input;
  SelectionEditor& selection = input.selection;
  selection.begin_marquee({0, 0}, nullptr);
  EXPECT_TRUE(selection.marquee_active());
  // Without a board there is no way to tell which cells are occupied, so the marquee finds none,
  // and finishing it records no revision.
  EXPECT_TRUE(selection.marquee_cells.empty());
  selection.finish_marquee(nullptr);
  EXPECT_TRUE(selection.selected.empty());
  EXPECT_FALSE(selection.revision.has_value());

  selection.selected = {{0, 0}, {1, 0}};
  selection.begin_move(nullptr);
  ASSERT_TRUE(selection.moving);
  // The offset is the second cell minus the first, so (-1,0). With no board to check against, the
  // move stays valid.
  update_selection_pending(input, PressKind::Move, Cell{0, 0}, Cell{-1, 0}, nullptr);
  EXPECT_TRUE(selection.move_valid);
  // Without both cells the offset stays.
  update_selection_pending(input, PressKind::Move, Cell{0, 0}, std::nullopt, nullptr);
  EXPECT_EQ(selection.move_offset, (CellOffset{-1, 0}));
  finish_selection_commit(input, false, nullptr);
  const auto* move = only_command_as<commands::ApplyEdits>(input.commands);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->edits, (std::vector<BoardEdit>{edits::MoveCells{{{0, 0}, {1, 0}}, -1, 0}}));
  // (0,0) moves to (-1,0) and (1,0) to (0,0), so the new selection overlaps the old one.
  EXPECT_EQ(selection.selected, (std::vector<Cell>{{-1, 0}, {0, 0}}));
  // With no board revision to count from, there is none to expect either, and later syncs will
  // leave this selection alone.
  EXPECT_FALSE(selection.revision.has_value());
  EXPECT_FALSE(selection.pending_revision.has_value());

  // A zero move commits nothing.
  input.commands.clear();
  selection.begin_move(nullptr);
  // No update follows begin_move, so the offset is still zero and finishing only ends the drag.
  finish_selection_commit(input, false, nullptr);
  EXPECT_TRUE(input.commands.empty());
  EXPECT_FALSE(selection.moving);
}

TEST(SelectionEditorOps, MarqueeOverAWideRectangleScansTheBoard) {
  sim_core::board::Board board;
  // Two dots lie within rows -8 to 8 and one lies just outside, in row 9. Their x values are far
  // apart, so a wide marquee has something to find.
  ASSERT_TRUE(board.apply_edit(edits::PaintMetalTrace{{{{5, -7}, 0}, {{-2000000000, 3}, 0}, {{4, 9}, 0}}}).has_value());
  SelectionEditor selection;
  selection.begin_marquee({2147483647, 8}, &board);
  // The smallest 32-bit int is written as a subtraction because 2147483648 does not fit in an int
  // before it is negated. From here to the anchor the rectangle spans every 32-bit x, so visiting
  // it cell by cell would take 2^32 steps for each of 17 rows.
  selection.marquee_current = Cell{-2147483647 - 1, -8};
  selection.refresh_marquee_cells(&board);
  // Rows come before columns in the order: (5,-7) precedes (-2000000000,3) despite its larger x.
  EXPECT_EQ(selection.marquee_cells, (std::vector<Cell>{{5, -7}, {-2000000000, 3}}));
}

}  // namespace
}  // namespace sim_shell::input
