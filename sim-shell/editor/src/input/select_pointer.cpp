/*
 * Runs the Select-mode gestures of the left button as a small state machine kept in InputState. A
 * press records its cell, screen point and kind, movement updates the pending move, copy, marquee
 * or floating cells, and the release clears the press and finishes by the recorded kind. That kind
 * is fixed at the press, except that an undecided one becomes a marquee once dragged far enough.
 */
#include "input/select_pointer.h"

#include <cmath>

#include "sim_shell/input/floating.h"
#include "sim_shell/input/toolbox_bridge.h"

namespace sim_shell::input {

namespace {

void select_press(InputState& input, const InputContext& context) {
  const Vec2 cursor = *input.cursor;
  // An ignored press records nothing, so its release finds no press to end and returns false.
  if (input.space_held ||
      toolbox_contains(input, cursor.x, cursor.y, context.viewport_width, context.viewport_height)) {
    return;
  }
  SelectionEditor& selection = input.selection;
  selection.refused_at.reset();
  const Cell cell = screen_to_cell(context, cursor.x, cursor.y);
  PressKind kind = PressKind::Undecided;
  // The order decides: floating cells win over a running duplicate, and both win over a selected
  // cell under the pointer, so pressing a selected cell while duplicating drags the copy instead
  // of moving the originals.
  if (selection.floating) {
    kind = PressKind::Place;
    follow_pointer_floating(input, cell, context.board);
  } else if (selection.duplicating) {
    kind = PressKind::Duplicate;
  } else if (selection.is_selected(cell)) {
    kind = PressKind::Move;
    selection.begin_move(context.board);
  } else if (selection.selected.empty()) {
    // With nothing selected a click has nothing to deselect, so the marquee starts at once,
    // without the drag threshold.
    kind = PressKind::Marquee;
    selection.begin_marquee(cell, context.board);
  }
  // Undecided: a click outside a selection, which becomes a marquee only once dragged.
  input.select_press = SelectPress{cell, cursor, kind};
}

void select_drag(InputState& input, const InputContext& context) {
  if (!input.select_press) {
    // Floating cells follow the pointer with or without a button down.
    if (input.selection.floating && input.cursor) {
      follow_pointer_floating(input, screen_to_cell(context, input.cursor->x, input.cursor->y), context.board);
    }
    return;
  }
  SelectPress& press = *input.select_press;
  const Vec2 cursor = *input.cursor;
  const Cell pointer_cell = screen_to_cell(context, cursor.x, cursor.y);
  if (press.kind == PressKind::Undecided) {
    // Measured on the screen from the press point, not in cells, so a slight slip across a cell
    // border still counts as a click.
    if (std::hypot(cursor.x - press.point.x, cursor.y - press.point.y) < kDragThreshold) return;
    input.selection.begin_marquee(press.cell, context.board);
    press.kind = PressKind::Marquee;
    input.selection.marquee_current = pointer_cell;
    input.selection.refresh_marquee_cells(context.board);
    return;
  }
  update_selection_pending(input, press.kind, press.cell, pointer_cell, context.board);
}

bool select_release(InputState& input, const InputContext& context) {
  if (!input.select_press) return false;
  // Copied before the reset, which destroys the press that the switch still reads.
  const SelectPress press = *input.select_press;
  input.select_press.reset();
  const Vec2 cursor = *input.cursor;
  const Cell pointer_cell = screen_to_cell(context, cursor.x, cursor.y);
  SelectionEditor& selection = input.selection;
  switch (press.kind) {
    case PressKind::Move:
      // The release can land on a cell that no movement reported, so the offset and its validity
      // are worked out once more before the commit.
      update_selection_pending(input, PressKind::Move, press.cell, pointer_cell, context.board);
      finish_selection_commit(input, false, context.board);
      break;
    case PressKind::Duplicate:
      update_selection_pending(input, PressKind::Duplicate, press.cell, pointer_cell, context.board);
      finish_selection_commit(input, true, context.board);
      break;
    case PressKind::Marquee:
      // A reset of the selection may have ended the marquee since the press; finish_marquee then
      // does nothing either.
      if (selection.marquee_active()) {
        selection.marquee_current = pointer_cell;
        selection.refresh_marquee_cells(context.board);
      }
      selection.finish_marquee(context.board);
      break;
    case PressKind::Undecided:
      // A click beside the selection deselects everything.
      selection.reset();
      break;
    case PressKind::Place:
      // A refused place keeps the cells floating, shown in the refused colour.
      follow_pointer_floating(input, pointer_cell, context.board);
      place_floating(input, context.board);
      break;
  }
  return true;
}

}  // namespace

bool handle_select_pointer(InputState& input, const input::window_events::CursorMoved* moved,
                           const input::window_events::MouseInput* button, const InputContext& context) {
  if (moved != nullptr) {
    select_drag(input, context);
    return false;
  }
  if (button == nullptr || button->button.kind != MouseButtonKind::Left) return false;
  if (button->pressed) {
    select_press(input, context);
    return false;
  }
  return select_release(input, context);
}

}  // namespace sim_shell::input
