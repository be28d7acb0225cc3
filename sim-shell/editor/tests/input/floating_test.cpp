/*
 * Follows blocks of cells from copy, cut or paste text through floating at the pointer to their
 * placement on the board, along with turning, mirroring and the block picker. Keys only leave text
 * in clipboard_out or set paste_requested, so the tests play the shell's part and carry the text
 * over with paste_text. A floating block lives in the selection and reaches the board as a queued
 * command. The tests therefore look at the queue first and call apply_queued when they need the
 * changed board.
 */
#include "sim_shell/input/floating.h"

#include <gtest/gtest.h>

#include <string>

#include "input_fixture.h"
#include "sim_core/board/block.h"
#include "sim_core/board/json.h"
#include "sim_shell/input/touch.h"

namespace sim_shell::input {
namespace {

namespace commands = sim_core::sim::commands;
namespace edits = sim_core::board::edits;
namespace mods = input::modifiers;
using namespace testing_support;
using sim_core::board::TraceStep;

class FloatingTest : public InputFixture {
 protected:
  // A three-cell wire from (2, 1) with an input port at its west end.
  void draw_wire() {
    // The number after each cell is its connection mask: 1 links to the east neighbour, 4 to the
    // west and 5 to both, so the three cells form one joined wire.
    edit_board({edits::PaintMetalTrace{{TraceStep{{2, 1}, 1}, TraceStep{{3, 1}, 5}, TraceStep{{4, 1}, 4}}},
                edits::SetPort{{2, 1}, Port{PortKind::Input, "A"}}});
  }
  // Sets the selection directly instead of dragging a box, and stamps it with the board's current
  // revision. Call it after the edits it should cover.
  void select_all() {
    input_.toolbox.mode = EditorMode::Select;
    input_.selection.selected = sim_core::board::block_cells_at(sim_.board, 0, 0);
    input_.selection.revision = sim_.board.revision();
  }
  // The modifier state arrives as its own event before the key, and is cleared afterwards so that
  // later keys and clicks count as plain ones.
  void ctrl_key(const char* letter) {
    set_modifiers(mods::kControl);
    tap_key(character(letter));
    set_modifiers(0);
  }
  // What the shell does with Ctrl+V: the clipboard's text, floated at the pointer.
  std::optional<std::string> paste_text(const std::string& text, std::optional<Cell> pointer = std::nullopt) {
    // An empty result means the block now floats; otherwise the string is the reason for the
    // refusal.
    return float_block_text(input_, text, pointer, &sim_.board);
  }
  // Null unless the queue holds exactly one command and that command holds exactly one edit, a
  // PasteBoard. A non-null result thus also proves that nothing else was queued. It points into
  // input_.commands, so read it before apply_queued empties the queue.
  const edits::PasteBoard* queued_paste() const {
    const auto* apply = only_command_as<commands::ApplyEdits>(input_.commands);
    if (apply == nullptr || apply->edits.size() != 1) return nullptr;
    return std::get_if<edits::PasteBoard>(&apply->edits.front());
  }
};

TEST_F(FloatingTest, CopyThenPasteAndClickPlacesTheCellsAtTheOffset) {
  draw_wire();
  select_all();
  ctrl_key("c");
  ASSERT_TRUE(input_.clipboard_out.has_value());
  EXPECT_TRUE(input_.commands.empty());
  const std::string copied = *input_.clipboard_out;
  // The clipboard holds a board file of the cells, their lowest corner at the origin.
  auto block = sim_core::board::from_json(copied);
  ASSERT_TRUE(block.has_value()) << block.error().message();
  EXPECT_EQ(block->get({0, 0})->port->label, "A");
  EXPECT_EQ(block->size(), 3u);

  ctrl_key("v");
  EXPECT_TRUE(input_.paste_requested);
  // The key press above only asked for a paste; the block starts to float here, when the text is
  // handed over.
  ASSERT_EQ(paste_text(copied), std::nullopt);
  ASSERT_TRUE(input_.selection.floating.has_value());
  // The block's middle (1, 0) follows the pointer; a click at (11, 6) puts its corner at
  // (10, 6).
  move_to_cell({11, 6});
  EXPECT_EQ(input_.selection.floating->offset, (CellOffset{10, 6}));
  EXPECT_TRUE(input_.selection.floating->valid);
  press();
  release();
  const edits::PasteBoard* paste = queued_paste();
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->dx, 10);
  EXPECT_EQ(paste->dy, 6);
  EXPECT_FALSE(input_.selection.floating.has_value());
  apply_queued();
  // Three cells of the wire plus three pasted ones.
  EXPECT_EQ(sim_.board.size(), 6u);
  for (int32_t x = 0; x < 3; ++x) {
    EXPECT_EQ(sim_.board.get({10 + x, 6})->metal, sim_.board.get({2 + x, 1})->metal) << x;
  }
  // The copy's port got a fresh label; the placed cells stay selected and copy again.
  EXPECT_EQ(sim_.board.get({10, 6})->port->label, "I1");
  EXPECT_EQ(input_.selection.selected, (std::vector<Cell>{{10, 6}, {11, 6}, {12, 6}}));
  input_.clipboard_out.reset();
  ctrl_key("c");
  ASSERT_TRUE(input_.clipboard_out.has_value());
  EXPECT_EQ(sim_core::board::from_json(*input_.clipboard_out)->get({0, 0})->port->label, "I1");
  // One undo step takes the whole paste away.
  input_.commands.emplace_back(commands::Undo{});
  apply_queued();
  // edit_board emptied the undo stack after drawing the wire, so the paste is the only step there
  // is to undo, and 6 cells go back to 3.
  EXPECT_EQ(sim_.board.size(), 3u);
}

// Every refused text must leave the three selected cells, the empty floating slot and the command
// queue as they were, whatever stage of reading it fails at.
TEST_F(FloatingTest, TextThatIsNotABlockChangesNothing) {
  draw_wire();
  select_all();
  struct Case {
    std::string text;
    const char* message_start;
  };
  // The last text is one byte over the limit. Being all spaces it is no valid JSON either, so its
  // message shows that the size is checked before parsing.
  const Case cases[] = {
      {"hello", "failed to parse board json"},
      {R"({"version": 2, "cells": []})", "unsupported board json version: 2"},
      {R"({"version": 1, "cells": [{"x": 0, "y": 0, "via": true}]})", "invalid board cell at (0, 0)"},
      {R"({"version": 1, "cells": []})", "the board has no cells"},
      {std::string(kMaxBlockTextBytes + 1, ' '), "text too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message_start);
    const std::optional<std::string> refused = paste_text(c.text, Cell{0, 0});
    ASSERT_TRUE(refused.has_value());
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // check; the rest of the message may vary.
    EXPECT_EQ(refused->rfind(c.message_start, 0), 0u) << *refused;
    EXPECT_FALSE(input_.selection.floating.has_value());
    EXPECT_EQ(input_.selection.selected.size(), 3u);
    EXPECT_TRUE(input_.commands.empty());
  }
}

TEST_F(FloatingTest, RefusedPlacementKeepsFloatingAndEscapeCancels) {
  draw_wire();
  // Two cells side by side. Their middle falls between them, but whichever way it is rounded, a
  // block held at (4, 1) covers that cell and meets the wire.
  const std::string text = R"({"version": 1, "cells": [{"x": 0, "y": 0, "metal": {"connections": []}},
                                                      {"x": 1, "y": 0, "metal": {"connections": []}}]})";
  ASSERT_EQ(paste_text(text), std::nullopt);
  EXPECT_EQ(input_.toolbox.mode, EditorMode::Select);
  move_to_cell({4, 1});  // over the wire's east end: refused
  EXPECT_FALSE(input_.selection.floating->valid);
  // A click on a refused spot queues nothing and keeps the block floating, so the user can go on
  // to a better place.
  press();
  release();
  EXPECT_TRUE(input_.commands.empty());
  ASSERT_TRUE(input_.selection.floating.has_value());
  move_to_cell({4, 3});
  EXPECT_TRUE(input_.selection.floating->valid);
  tap_key(named(NamedKey::Escape));
  EXPECT_FALSE(input_.selection.floating.has_value());
  // The pointer is still over (4, 3), where the block would have fitted, so an empty queue here
  // proves that Escape really dropped it.
  press();
  release();
  EXPECT_TRUE(input_.commands.empty());
  // Delete (the selection bar's button for fingers) cancels too, deleting nothing.
  ASSERT_EQ(paste_text(text), std::nullopt);
  apply_delete_selection(input_, &sim_.board);
  EXPECT_FALSE(input_.selection.floating.has_value());
  EXPECT_TRUE(input_.commands.empty());
}

TEST_F(FloatingTest, TurnAndMirrorActOnTheFloatingCellsWithoutTouchingTheBoard) {
  // An L: (0, 0) and (1, 0) along the bottom, (0, 1) above the corner.
  const std::string text = R"({"version": 1, "cells": [
      {"x": 0, "y": 0, "metal": {"connections": ["east", "north"]}},
      {"x": 1, "y": 0, "metal": {"connections": ["west"]}},
      {"x": 0, "y": 1, "metal": {"connections": ["south"]}}]})";
  ASSERT_EQ(paste_text(text, Cell{5, 5}), std::nullopt);
  tap_key(character("r"));
  EXPECT_TRUE(input_.commands.empty());
  // With y growing north, a clockwise turn of this 2 by 2 block takes (x, y) to (y, 1 - x) and
  // each link one direction on: east to south, west to north. So (1, 0) with its west link ends up
  // at (0, 0) with a north link.
  const auto& turned = *input_.selection.floating->block;
  // Clockwise: the bottom row becomes the left column, read downwards.
  EXPECT_EQ(turned.get({0, 1})->metal->connections, sim_core::cell::kEast | sim_core::cell::kSouth);
  EXPECT_EQ(turned.get({0, 0})->metal->connections, sim_core::cell::kNorth);
  EXPECT_EQ(turned.get({1, 1})->metal->connections, sim_core::cell::kWest);
  set_modifiers(mods::kShift);
  tap_key(character("R"));
  set_modifiers(0);
  // Shift+R has undone the first turn and two mirrors cancel out, so the block must equal the
  // pasted text again.
  tap_key(character("m"));
  tap_key(character("m"));
  EXPECT_TRUE(input_.selection.floating->block->cells() == sim_core::board::from_json(text)->cells());
  EXPECT_TRUE(input_.commands.empty());
  EXPECT_EQ(sim_.board.size(), 0u);
}

TEST_F(FloatingTest, TurningTheSelectionIsOneEditAndTheSelectionFollows) {
  draw_wire();
  select_all();
  tap_key(character("r"));
  const auto* apply = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->edits,
            (std::vector<BoardEdit>{edits::RotateCells{{{2, 1}, {3, 1}, {4, 1}}, sim_core::board::Turn::Clockwise}}));
  apply_queued();
  // The row becomes a column with the same lowest corner, (2, 1). Its west end, which carries port
  // A, comes out on top at (2, 3).
  EXPECT_EQ(input_.selection.selected, (std::vector<Cell>{{2, 1}, {2, 2}, {2, 3}}));
  EXPECT_EQ(sim_.board.get({2, 3})->port->label, "A");

  // A turn that would land on another cell is refused before anything is queued.
  edit_board({edits::PaintMetalTrace{{TraceStep{{4, 1}, 0}}}});
  // Used for the new board revision; the next line narrows the selection to the column, which
  // leaves the lone cell at (4, 1) outside it.
  select_all();
  input_.selection.selected = {{2, 1}, {2, 2}, {2, 3}};
  tap_key(character("r"));
  EXPECT_TRUE(input_.commands.empty());
  // Turning the column gives the row (2, 1), (3, 1), (4, 1), and the last of these is taken by the
  // unselected cell.
  EXPECT_EQ(input_.selection.refused_at, (Cell{4, 1}));
  EXPECT_EQ(input_.selection.selected, (std::vector<Cell>{{2, 1}, {2, 2}, {2, 3}}));
}

TEST_F(FloatingTest, CutCopiesThenDeletesAsOneStep) {
  draw_wire();
  select_all();
  ctrl_key("x");
  ASSERT_TRUE(input_.clipboard_out.has_value());
  EXPECT_EQ(sim_core::board::from_json(*input_.clipboard_out)->size(), 3u);
  const auto* apply = only_command_as<commands::ApplyEdits>(input_.commands);
  ASSERT_NE(apply, nullptr);
  // All three cells go in a single edit of a single command, which is why one Undo below brings
  // the whole wire back.
  EXPECT_EQ(apply->edits.size(), 1u);
  apply_queued();
  EXPECT_EQ(sim_.board.size(), 0u);
  input_.commands.emplace_back(commands::Undo{});
  apply_queued();
  EXPECT_EQ(sim_.board.size(), 3u);
}

// No pointer position comes with the paste and no move precedes the tap, so the offset has to come
// from the finger itself. The block has one cell, so its corner is the tapped cell, negative
// coordinates included.
TEST_F(FloatingTest, AFingerTapPlacesTheFloatingCells) {
  input_.input_source = InputSource::Touch;
  const std::string text = R"({"version": 1, "cells": [{"x": 0, "y": 0, "metal": {"connections": []}}]})";
  ASSERT_EQ(paste_text(text), std::nullopt);
  const Vec2 p = screen_of_cell({-3, 2});
  handle_touch_window_event(input_, we::Touch{7, TouchPhase::Started, p.x, p.y}, context(), kT0);
  handle_touch_window_event(input_, we::Touch{7, TouchPhase::Ended, p.x, p.y}, context(), kT0);
  const edits::PasteBoard* paste = queued_paste();
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->dx, -3);
  EXPECT_EQ(paste->dy, 2);
}

TEST_F(FloatingTest, PastingMidStrokeEndsTheStrokeAndPlacesInSelectMode) {
  paint_mode(ToolKind::Metal);
  move_to_cell({0, 0});
  press();
  move_to_cell({3, 0});
  ASSERT_TRUE(input_.stroke.active());
  const std::string text = R"({"version": 1, "cells": [{"x": 0, "y": 0, "metal": {"connections": []}}]})";
  ASSERT_EQ(paste_text(text, Cell{9, 9}), std::nullopt);
  EXPECT_FALSE(input_.stroke.active());
  EXPECT_EQ(input_.toolbox.mode, EditorMode::Select);
  // This release belongs to the press that began the stroke. It must neither commit the stroke nor
  // place the new block, which still floats afterwards.
  release();
  EXPECT_TRUE(input_.commands.empty()) << "the abandoned stroke commits nothing";
  ASSERT_TRUE(input_.selection.floating.has_value());
  EXPECT_EQ(input_.selection.floating->offset, (CellOffset{9, 9}));
}

// A press on a row only arms it and the pick happens on lift. The layout is computed with the
// context's window size and density, or the touch point would miss the row; picked_block then
// holds the row's index in the picker list.
TEST_F(FloatingTest, AFingerPicksABlockFromThePickerOnLift) {
  input_.input_source = InputSource::Touch;
  input_.shelf.picker = std::vector<BlockPickerEntry>{{"mine", false}, {"nand", true}};
  const ShelfPanelLayout layout = shelf_panel_layout(input_.shelf, kWidth, kHeight, 1.0f);
  const Vec2 row{layout.rows[0].center_x(), layout.rows[0].center_y()};
  handle_touch_window_event(input_, we::Touch{3, TouchPhase::Started, row.x, row.y}, context(), kT0);
  EXPECT_FALSE(input_.picked_block.has_value());
  handle_touch_window_event(input_, we::Touch{3, TouchPhase::Ended, row.x, row.y}, context(), kT0);
  EXPECT_EQ(input_.picked_block, 0u);
  EXPECT_TRUE(input_.touches.empty());
  EXPECT_TRUE(input_.commands.empty());
}

}  // namespace
}  // namespace sim_shell::input
