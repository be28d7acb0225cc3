#!/usr/bin/env bash
# Fingers in the real program on a private X server. The X server has no touch device, so
# the program is kelvari-touch-e2e, which pushes SDL finger events read from a FIFO into
# its own queue; from there they take the way a touch screen's do. Taps on the toolbox
# select the Metal tool, one finger dragged across empty cells paints a metal line that
# shows on screen and reaches the autosave, a mouse click while a finger is down does
# nothing, and two fingers spreading zoom in around their centre without painting.
# Usage: kelvari_touch_e2e.sh KELVARI_TOUCH_E2E X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI
# Set KELVARI_E2E_KEEP_SHOTS to a directory to keep the screenshots of the finger-painted line
# and of the view after the pinch.
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4

source "$(dirname "$0")/e2e_lib.sh"

use_private_runtime_dir
fifo="$work/fingers"
mkfifo "$fifo"
export KELVARI_TOUCH_INJECT="$fifo"

# The painted row: empty cells above the built-in board.
row_y=4
row_x0=1
row_x1=5

output_live() {
  cell_on_screen 7 0
  [ "$(count_where "$1" $((cell_sx - 20)) $((cell_sy - 20)) 41 41 "$live_output")" -gt 20 ]
}

# finger VERB ID SCREEN_X SCREEN_Y...: one command per VERB ID X Y group, written at once so
# the program receives them together. Positions are screen pixels, sent normalised to the
# window as SDL reports fingers.
finger() {
  local commands=""
  while [ $# -ge 4 ]; do
    commands+=$(awk -v verb="$1" -v id="$2" -v x="$3" -v y="$4" -v wx="$win_x" -v wy="$win_y" -v ww="$win_w" \
      -v wh="$win_h" 'BEGIN { printf "%s %d %.6f %.6f\\n", verb, id, (x - wx) / ww, (y - wy) / wh }')
    shift 4
  done
  printf "$commands" >&"$fingers"
}

# An empty cell (CELL_X, row_y) shows metal in SHOT.
metal_at_cell() {
  cell_on_screen "$1" "$row_y"
  [ "$(count_where "$2" $((cell_sx - 2)) $((cell_sy - 2)) 5 5 "$metal_grey")" -gt 12 ]
}
outside_cells_metal() { metal_at_cell $((row_x0 - 1)) "$1" && metal_at_cell $((row_x1 + 1)) "$1"; }
outside_cells_empty() { ! metal_at_cell $((row_x0 - 1)) "$1" && ! metal_at_cell $((row_x1 + 1)) "$1"; }

touch_session() {
  local window=$1
  window_geometry "$window"
  park_pointer
  # The injector has had the FIFO open for reading since the program started.
  exec {fingers}>"$fifo"
  poll_shot start 20 output_live || fail "the built-in board was never drawn with its output live"
  row_is_empty "$shot" || fail "the cells to paint are not empty at the start"

  # 1. Finger taps on N Silicon, then Metal, select Metal whichever tool was selected
  # before (a tap on the selected Metal tool would open its picker instead). The toolbox
  # acts on the lift.
  toolbox_on_screen tool-silicon-n
  finger down 1 "$tool_sx" "$tool_sy" up 1 "$tool_sx" "$tool_sy"
  sleep 0.5
  toolbox_on_screen tool-metal
  finger down 1 "$tool_sx" "$tool_sy" up 1 "$tool_sx" "$tool_sy"
  sleep 0.5

  # 2. One finger dragged along the row paints it; the stroke commits on the lift.
  cell_on_screen "$row_x0" "$row_y"
  local start_x=$cell_sx end_x y=$cell_sy step
  cell_on_screen "$row_x1" "$row_y"
  end_x=$cell_sx
  finger down 2 "$start_x" "$y"
  for step in 1 2 3 4 5 6 7 8; do
    sleep 0.1
    finger move 2 $((start_x + (end_x - start_x) * step / 8)) "$y"
  done
  sleep 0.2
  finger up 2 "$end_x" "$y"
  wait_for 20 autosave_has_row || fail "the autosave does not hold the finger-painted row: $(cat "$store/board-autosave.json" 2>&1)"
  # Taken once the stroke is committed, so the picture is the board and not the preview.
  poll_shot finger-painted 15 row_is_metal || fail "the row painted with a finger is not metal-grey on screen"
  keep_shot "$shot" touch-finger-painted-line.png
  outside_cells_empty "$shot" || fail "the finger painted past the ends of its stroke"
  echo "finger stroke: ok"

  # 3. While a finger is down the mouse is ignored: the click paints nothing, the finger's
  # tap paints its own cell.
  local painted
  painted=$(squeezed "$store/board-autosave.json")
  cell_on_screen 3 $((row_y + 2))
  local tap_x=$cell_sx tap_y=$cell_sy
  cell_on_screen 5 $((row_y + 2))
  finger down 3 "$tap_x" "$tap_y"
  sleep 0.3
  click_at "$cell_sx" "$cell_sy"
  park_pointer
  finger up 3 "$tap_x" "$tap_y"
  tapped_only() {
    local saved
    saved=$(squeezed "$store/board-autosave.json")
    [[ $saved == *'{"x":3,"y":6,"metal":{"connections":[]}}'* ]] && [[ $saved != *'"x":5,"y":6'* ]]
  }
  wait_for 20 tapped_only || fail "expected the tapped cell (3, 6) alone to be painted: $(cat "$store/board-autosave.json" 2>&1)"
  echo "mouse ignored under a finger: ok"

  # 4. Two fingers on the row's outer neighbours spread to twice their distance: the view
  # zooms in around their centre, the middle of the row, so the metal line now covers
  # where those neighbours were. Nothing is painted.
  painted=$(squeezed "$store/board-autosave.json")
  cell_on_screen $((row_x0 - 1)) "$row_y"
  local left=$cell_sx
  cell_on_screen $((row_x1 + 1)) "$row_y"
  local right=$cell_sx centre=$(((left + cell_sx) / 2))
  local half=$(((right - left) / 2))
  finger down 4 "$left" "$y"
  sleep 0.1
  finger down 5 "$right" "$y"
  for step in 1 2 3 4 5 6; do
    sleep 0.1
    local spread=$((half + half * step / 6))
    finger move 4 $((centre - spread)) "$y" move 5 $((centre + spread)) "$y"
  done
  sleep 0.2
  finger up 4 $((centre - 2 * half)) "$y" up 5 $((centre + 2 * half)) "$y"
  park_pointer
  poll_shot zooming 15 outside_cells_metal || fail "the view did not zoom in: the row does not reach its old neighbours"
  # The zoom eases in: the view where it came to rest.
  settle
  shot=$(screenshot pinched)
  outside_cells_metal "$shot" || fail "the zoom did not stay: the row no longer reaches its old neighbours"
  keep_shot "$shot" touch-pinched.png
  [ "$(squeezed "$store/board-autosave.json")" = "$painted" ] || fail "the pinch changed the board: $(cat "$store/board-autosave.json")"
  echo "pinch zoom: ok"

  exec {fingers}>&-
}

xdotool mousemove 0 0
store="$work/run-touch/data/kelvari"
run_kelvari touch touch_session
log_has "$log_file" "application exited with error" && fail "the loop reported an error"
grep -q "touch injector" "$work/run-touch/stderr" && fail "the injector refused a command: $(cat "$work/run-touch/stderr")"
echo "PASS"
