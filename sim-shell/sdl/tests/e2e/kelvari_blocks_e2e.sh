#!/usr/bin/env bash
# The block shelf in the real program on a private X server, through its buttons alone:
# the selection bar's Save as block saves the built-in board's metal row under the
# suggested name with one click on OK; a second save clicks the name field, types a name
# (the platform's text input) and saves it; a third under the same name asks before it
# replaces. The toolbox's Blocks button then opens the picker, a click picks the block and
# another places it, and the autosave holds it.
# Usage: kelvari_blocks_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4

source "$(dirname "$0")/e2e_lib.sh"

# The shelf's teal: the Blocks button, Save as block and the name field's OK.
shelf_teal='r < 60 && g > 120 && g < 190 && b > 110 && b < 170'


# save_typed NAME: Save as block, a click on the name field, NAME typed, OK.
save_typed() {
  click_element selection-save-block
  sleep 0.5
  click_element name-field
  xdotool type --window "$window" --delay 80 "$1"
  sleep 0.3
  click_element name-ok
}

click_element() {
  toolbox_on_screen "$1"
  click_at "$tool_sx" "$tool_sy"
}

# teal_at ELEMENT SHOT: the element's button shows the shelf's teal above its centre.
teal_at() {
  toolbox_on_screen "$1"
  [ "$(count_where "$2" $((tool_sx - 4)) $((tool_sy - 14)) 9 6 "$shelf_teal")" -gt 0 ]
}
bar_buttons_teal() { teal_at selection-save-block "$1" && teal_at blocks "$1"; }
ok_button_teal() { teal_at name-ok "$1"; }


blocks_session() {
  local window=$1
  window_geometry "$window"
  park_pointer
  sleep 1

  # 1. Select the metal row: the selection bar shows Save as block beside Delete.
  xdotool key --window "$window" v
  sleep 0.3
  drag_cells 2 1 4 1
  park_pointer
  poll_shot selection-bar 20 bar_buttons_teal ||
    fail "the selection bar's Save as block or the toolbox's Blocks button is not drawn in $shot"
  keep_shot "$shot" blocks-selection-bar.png
  echo "buttons: ok"

  # 2. Save as block, then OK: the suggested name, as a finger would save it.
  click_element selection-save-block
  poll_shot name-field 20 ok_button_teal || fail "the name field shows no OK button in $shot"
  keep_shot "$shot" blocks-name-field.png
  click_element name-ok
  saved_as() { [ -f "$store/blocks/$1.json" ]; }
  wait_for 10 saved_as block_1 || fail "OK saved no blocks/block_1.json: $(ls "$store/blocks" 2>&1)"
  [[ $(squeezed "$store/blocks/block_1.json") == *'{"x":2,"y":0,'* ]] || fail "block_1 is not the metal row"
  echo "suggested name: ok"

  # 3. A name typed into the field after a click on it.
  save_typed Row
  wait_for 10 saved_as Row || fail "the typed name saved no blocks/Row.json: $(ls "$store/blocks" 2>&1)"
  [ -f "$store/blocks/block_2.json" ] && fail "the typed name did not replace the suggestion"
  # The file is written before its log line: both saves are logged before they are counted.
  saves_logged() { [ "$(grep -c "block saved" "$log_file")" -ge "$1" ]; }
  wait_for 10 saves_logged 2 || fail "the two saves were not both logged"
  echo "typed name: ok"

  # 4. The same name again: OK asks first (it reads Replace), a second OK replaces.
  local before
  before=$(grep -c "block saved" "$log_file")
  save_typed Row
  settle
  shot=$(screenshot replace)
  keep_shot "$shot" blocks-replace.png
  [ "$(grep -c "block saved" "$log_file")" -eq "$before" ] || fail "an existing block was replaced without asking"
  click_element name-ok
  replaced() { [ "$(grep -c "block saved" "$log_file")" -gt "$before" ]; }
  wait_for 10 replaced || fail "the second OK did not replace the block"
  echo "replace: ok"

  # 5. The toolbox's Blocks button opens the picker: the user's blocks by name (Row,
  # block_1), then the course's. block_1 is picked and placed with its middle at (6, -4).
  click_element blocks
  settle
  shot=$(screenshot picker)
  keep_shot "$shot" blocks-picker-from-toolbox.png
  click_element picker-row-1
  cell_on_screen 6 -4
  xdotool mousemove "$cell_sx" "$cell_sy"
  sleep 0.5
  click_at "$cell_sx" "$cell_sy"
  wait_for 20 store_has '{"x":5,"y":-4,"metal":' '{"x":6,"y":-4,"metal":{"connections":["east","west"]}' '{"x":7,"y":-4,"metal":' ||
    fail "the picked block was not placed: $(squeezed "$store/board-autosave.json")"
  echo "picker: ok"
}

xdotool mousemove 0 0
store="$work/run-blocks/data/kelvari"
run_kelvari blocks blocks_session
log_has "$log_file" "application exited with error" && fail "the loop reported an error"
echo "PASS"
