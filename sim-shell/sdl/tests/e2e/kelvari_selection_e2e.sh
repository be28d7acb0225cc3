#!/usr/bin/env bash
# The real program on a private X server, driven as a user would in Select mode: a
# marquee over the built-in board's metal row selects it, dragging the selection moves it
# three rows up, Ctrl+D and a drag place a copy beside it, Delete removes the copy, and two
# Ctrl+Z take back the delete and then the copy. Every step is checked on screen and in
# the autosave store.
# Usage: kelvari_selection_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4

source "$(dirname "$0")/e2e_lib.sh"

# The built-in board's metal row (2,1)-(4,1) and where the move and the copy take it.
group_x0=2
group_x1=4
group_y=1
moved_y=4
copy_dx=6
# The selection-action panel's Duplicate button is green.
duplicate_green='r < 90 && g > 150 && b > 70 && b < 150 && g - r > 80'

# drag CELL_X0 CELL_Y0 CELL_X1 CELL_Y1: left press on one cell centre, a movement in steps
# to the other, release there. hold_drag stops before the release; drop releases.
drag() {
  hold_drag "$@"
  drop
}
drop() {
  xdotool mouseup 1
  sleep 0.2
  park_pointer
}
hold_drag() {
  cell_on_screen "$1" "$2"
  local sx=$cell_sx sy=$cell_sy ex ey step
  cell_on_screen "$3" "$4"
  ex=$cell_sx
  ey=$cell_sy
  xdotool mousemove "$sx" "$sy"
  sleep 0.2
  xdotool mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    sleep 0.1
    xdotool mousemove $((sx + (ex - sx) * step / 8)) $((sy + (ey - sy) * step / 8))
  done
  sleep 0.2
}

# row_state SHOT Y DX WANT: the centre pixels of the group's cells at row Y, shifted by DX
# columns, are all board background (WANT empty) or all drawn over (WANT filled).
row_state() {
  local shot=$1 y=$2 dx=$3 want=$4 x px empty
  for ((x = group_x0 + dx; x <= group_x1 + dx; x++)); do
    cell_on_screen "$x" "$y"
    px=$(pixels_in "$shot" "$cell_sx" "$cell_sy" 1 1)
    if echo "$px" | awk "{ r = \$1; g = \$2; b = \$3; exit !($dark_bluish) }"; then empty=1; else empty=0; fi
    if [ "$want" = empty ]; then [ "$empty" -eq 1 ] || return 1; else [ "$empty" -eq 0 ] || return 1; fi
  done
}
# screen_shows ORIGINAL MOVED COPY SHOT: the expected state (empty/filled) of the three
# places the group can be.
screen_shows() {
  row_state "$4" "$group_y" 0 "$1" && row_state "$4" "$moved_y" 0 "$2" && row_state "$4" "$moved_y" "$copy_dx" "$3"
}

# store_row Y DX WANT: the autosave holds a record for every cell of the group's row at Y
# shifted by DX (WANT present), or for none of them (WANT absent).
store_row() {
  local saved x found
  saved=$(squeezed "$store/board-autosave.json")
  [ -n "$saved" ] || return 1
  for ((x = group_x0 + $2; x <= group_x1 + $2; x++)); do
    if [[ $saved == *"{\"x\":$x,\"y\":$1,"* ]]; then found=1; else found=0; fi
    if [ "$3" = present ]; then [ "$found" -eq 1 ] || return 1; else [ "$found" -eq 0 ] || return 1; fi
  done
}
store_holds() {
  store_row "$group_y" 0 "$1" && store_row "$moved_y" 0 "$2" && store_row "$moved_y" "$copy_dx" "$3"
}
store_is_default() {
  [ ! -f "$store/board-autosave.json" ] || [ "$(squeezed "$store/board-autosave.json")" = "$default_board" ]
}

# Pixels of the Duplicate button's green left of the bar.
panel_green() {
  local mode_x=$((tool_sx - win_x))
  count_where "$1" "$win_x" $((tool_sy - 40)) "$mode_x" 80 "$duplicate_green"
}
panel_shown() { [ "$(panel_green "$1")" -gt 100 ]; }
# The background just below the centre of (3,1), outside its trace: the selection tint
# lightens it.
background_sum() {
  cell_on_screen 3 "$group_y"
  pixels_in "$1" "$cell_sx" $((cell_sy + 20)) 1 1 | awk '{ print $1 + $2 + $3 }'
}

select_session() {
  local window=$1
  window_geometry "$window"
  park_pointer
  # The window may have opened under the pointer: the hover must leave the row before the
  # reference shot of its background is taken.
  sleep 1
  local toolbox_line
  toolbox_line=$("$project_cell" toolbox "$win_w" "$win_h" | grep '^mode ') || fail "no mode slot"
  read -r _ tool_sx tool_sy <<<"$toolbox_line"
  tool_sx=$((tool_sx + win_x))
  tool_sy=$((tool_sy + win_y))

  poll_shot start 20 screen_shows filled empty empty || fail "the built-in board's metal row is not drawn at the start"
  panel_shown "$shot" && fail "the selection-action panel shows before anything is selected"
  # On a busy machine the first shots can come while the picture still settles: the
  # reference is the background once two shots in a row agree.
  local unselected previous="" deadline=$((SECONDS + 10))
  unselected=$(background_sum "$shot")
  while [ "$unselected" != "$previous" ] && [ "$SECONDS" -lt "$deadline" ]; do
    previous=$unselected
    sleep 0.3
    shot=$(screenshot start)
    unselected=$(background_sum "$shot")
  done

  # 1. Select mode from the keyboard, then a marquee across the metal row.
  xdotool key --window "$window" v
  sleep 0.3
  drag "$group_x0" "$group_y" "$group_x1" "$group_y"
  poll_shot selected 15 panel_shown || fail "the selection-action panel did not appear after the marquee"
  [ "$(background_sum "$shot")" -gt $((unselected + 6)) ] ||
    fail "the selected cells are not tinted ($(background_sum "$shot") vs $unselected)"
  screen_shows filled empty empty "$shot" || fail "the marquee changed the board on screen"
  store_is_default || fail "the marquee changed the stored board"
  echo "marquee: ok"

  # 2. Drag the selection three rows up. While it is held there, the cells are drawn at
  # the target and their old place shows bare board.
  hold_drag 3 "$group_y" 3 "$moved_y"
  poll_shot moving 15 screen_shows empty filled empty || fail "the move preview does not show the row at the target"
  drop
  poll_shot moved 15 screen_shows empty filled empty || fail "the row is not drawn at its new place after the move"
  wait_for 20 store_holds absent present absent || fail "the autosave does not hold the moved row: $(squeezed "$store/board-autosave.json")"
  panel_shown "$shot" || fail "the moved row is no longer selected"
  echo "move: ok"

  # 3. Ctrl+D and a drag place a copy six columns to the right.
  xdotool key --window "$window" ctrl+d
  sleep 0.3
  drag 3 "$moved_y" $((3 + copy_dx)) "$moved_y"
  poll_shot duplicated 15 screen_shows empty filled filled || fail "the copy is not drawn after the duplicate"
  wait_for 20 store_holds absent present present || fail "the autosave does not hold the copy: $(squeezed "$store/board-autosave.json")"
  echo "duplicate: ok"

  # 4. Delete removes the copy, which is the selection now.
  xdotool key --window "$window" Delete
  poll_shot deleted 15 screen_shows empty filled empty || fail "the copy is still drawn after Delete"
  wait_for 20 store_holds absent present absent || fail "the autosave still holds the copy after Delete"
  panel_shown "$shot" && fail "the selection-action panel still shows after Delete"
  echo "delete: ok"

  # 5. Ctrl+Z brings the copy back, a second Ctrl+Z takes the duplicate back.
  xdotool key --window "$window" ctrl+z
  poll_shot undo-delete 15 screen_shows empty filled filled || fail "the copy is not back after the first Ctrl+Z"
  wait_for 20 store_holds absent present present || fail "the autosave does not hold the copy after the first Ctrl+Z"
  xdotool key --window "$window" ctrl+z
  poll_shot undo-duplicate 15 screen_shows empty filled empty || fail "the copy is still drawn after the second Ctrl+Z"
  wait_for 20 store_holds absent present absent || fail "the autosave still holds the copy after the second Ctrl+Z"
  echo "undo: ok"

  [ -z "${KELVARI_E2E_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$KELVARI_E2E_KEEP_SHOTS"/
}

xdotool mousemove 0 0
store="$work/run-selection/data/kelvari"
default_board=$("$cli" default-board | tr -d ' \n')
[ -n "$default_board" ] || fail "kelvari-cli default-board printed nothing"
run_kelvari selection select_session
log_has "$log_file" "application exited with error" && fail "the loop reported an error"
echo "PASS"
