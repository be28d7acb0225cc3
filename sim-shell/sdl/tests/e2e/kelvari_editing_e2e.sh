#!/usr/bin/env bash
# The real program on a private X server, driven with the mouse and keyboard as a user
# would: a metal stroke painted across empty cells shows on screen and reaches the
# autosave store, Ctrl+Z takes it back off both, the mode picker switches to Interact
# where clicking both inputs of the built-in gate turns its output off, and the settings
# menu opens from its slot and closes with Escape.
# Usage: kelvari_editing_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4

source "$(dirname "$0")/e2e_lib.sh"

# The painted row: empty cells above the built-in board.
row_y=4
row_x0=1
row_x1=5

autosave_is_default() {
  [ "$(squeezed "$store/board-autosave.json")" = "$default_board" ]
}

# The output port (7, 0): light orange while live, a darker orange when not.
not_live_output='r > 150 && r < 205 && g > 85 && g < 135 && b < 60'
# output_pixels SHOT CONDITION: how many pixels around the output port have the colour.
output_pixels() {
  cell_on_screen 7 0
  count_where "$1" $((cell_sx - 20)) $((cell_sy - 20)) 41 41 "$2"
}
output_live() { [ "$(output_pixels "$1" "$live_output")" -gt 20 ]; }
output_off() { [ "$(output_pixels "$1" "$live_output")" -eq 0 ] && [ "$(output_pixels "$1" "$not_live_output")" -gt 20 ]; }

# Differing pixels between the settings menu's area in SHOT and in the reference crop.
menu_area_difference() {
  convert "$1" -crop "$menu_crop" +repage "$work/menu-area.png"
  local differing
  differing=$(compare -metric AE -fuzz 10% "$work/menu-area.png" "$work/menu-closed.png" null: 2>&1)
  echo "${differing%% *}" | cut -d. -f1
}
menu_shown() { [ "$(menu_area_difference "$1")" -gt 2000 ]; }
menu_gone() { [ "$(menu_area_difference "$1")" -lt 200 ]; }

edit_session() {
  local window=$1
  window_geometry "$window"
  park_pointer
  poll_shot start 20 output_live || fail "the built-in board was never drawn with its output live"
  row_is_empty "$shot" || fail "the cells to paint are not empty at the start"

  # 1. N Silicon then Metal from the keyboard: a tool key leaves Interact for Paint.
  xdotool key --window "$window" 2
  xdotool key --window "$window" 1
  sleep 0.3
  cell_on_screen "$row_x0" "$row_y"
  local start_x=$cell_sx end_x y=$cell_sy
  cell_on_screen "$row_x1" "$row_y"
  end_x=$cell_sx
  xdotool mousemove "$start_x" "$y"
  sleep 0.2
  xdotool mousedown 1
  local step
  for step in 1 2 3 4 5 6 7 8; do
    sleep 0.1
    xdotool mousemove $((start_x + (end_x - start_x) * step / 8)) "$y"
  done
  sleep 0.2
  xdotool mouseup 1
  park_pointer
  poll_shot painted 15 row_is_metal || fail "the painted row is not metal-grey on screen"
  wait_for 20 autosave_has_row || fail "the autosave does not hold the painted row: $(cat "$store/board-autosave.json" 2>&1)"
  echo "paint stroke: ok"

  # 2. Undo: the row is empty again, on screen and in the store.
  xdotool key --window "$window" ctrl+z
  poll_shot undone 15 row_is_empty || fail "the row is still drawn after Ctrl+Z"
  wait_for 20 autosave_is_default || fail "the autosave still differs from the built-in board after Ctrl+Z"
  echo "undo: ok"

  # 3. Interact mode from the mode picker; both inputs on turn the output off.
  output_live "$shot" || fail "the output is not live before the inputs are clicked"
  toolbox_on_screen mode
  click_at "$tool_sx" "$tool_sy"
  poll_shot mode-picker 10 true
  toolbox_on_screen mode-interact
  click_at "$tool_sx" "$tool_sy"
  cell_on_screen 0 2
  click_at "$cell_sx" "$cell_sy"
  cell_on_screen 1 2
  click_at "$cell_sx" "$cell_sy"
  park_pointer
  poll_shot inputs-on 15 output_off || fail "the output is still live with both inputs on"
  echo "interact toggles: ok"

  # 4. The settings menu opens over its area and Escape closes it.
  toolbox_on_screen settings-menu
  menu_crop="160x220+$((tool_sx - 80))+$((tool_sy - 110))"
  convert "$shot" -crop "$menu_crop" +repage "$work/menu-closed.png"
  toolbox_on_screen settings
  click_at "$tool_sx" "$tool_sy"
  park_pointer
  poll_shot settings-open 15 menu_shown || fail "the settings menu did not appear"
  xdotool key --window "$window" Escape
  poll_shot settings-closed 15 menu_gone || fail "the settings menu is still shown after Escape"
  echo "settings menu: ok"

  [ -z "${KELVARI_E2E_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$KELVARI_E2E_KEEP_SHOTS"/
}

xdotool mousemove 0 0
store="$work/run-editing/data/kelvari"
default_board=$("$cli" default-board | tr -d ' \n')
[ -n "$default_board" ] || fail "kelvari-cli default-board printed nothing"
run_kelvari editing edit_session
log_has "$log_file" "application exited with error" && fail "the loop reported an error"
echo "PASS"
