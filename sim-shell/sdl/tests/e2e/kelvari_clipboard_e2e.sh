#!/usr/bin/env bash
# The real program on a private X server with the X clipboard, driven as a user would:
# a marquee over the built-in board's metal row and Ctrl+C put a board file of the row on
# the clipboard (read back with xclip); a hand-written board text put there with xclip,
# Ctrl+V, R and a click place it, turned, on the board, and the autosave holds it. A text
# that is no board changes nothing and says why in the log. Then the placed wire is saved
# as a block (Ctrl+B) and placed again from the Blocks picker (Ctrl+Shift+B).
# Usage: kelvari_clipboard_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4

source "$(dirname "$0")/e2e_lib.sh"
command -v xclip >/dev/null 2>&1 || {
  echo "SKIPPED: xclip is not installed"
  exit 77
}

# A three-cell wire along a row, with an input port at its west end.
pasted='{"version": 1, "cells": [
  {"x": 0, "y": 0, "metal": {"connections": ["east"]}, "port": {"kind": "input", "label": "EN"}},
  {"x": 1, "y": 0, "metal": {"connections": ["east", "west"]}},
  {"x": 2, "y": 0, "metal": {"connections": ["west"]}}]}'


clipboard() { timeout 5 xclip -selection clipboard -o 2>/dev/null; }
clipboard_holds_the_row() {
  local text
  text=$(clipboard) || return 1
  printf '%s' "$text" >"$work/copied.json"
  local squeezed_copy
  squeezed_copy=$(squeezed "$work/copied.json")
  # The row (2,1)-(4,1) of metal, moved to the origin.
  [[ $squeezed_copy == *'{"x":0,"y":0,'* && $squeezed_copy == *'{"x":2,"y":0,'* ]] || return 1
  [[ $squeezed_copy != *'{"x":3,'* ]]
}


clipboard_session() {
  local window=$1
  window_geometry "$window"
  park_pointer
  sleep 1

  # 1. Select the metal row and copy it.
  xdotool key --window "$window" v
  sleep 0.3
  drag_cells 2 1 4 1
  xdotool key --window "$window" ctrl+c
  wait_for 10 clipboard_holds_the_row || fail "the X clipboard does not hold the copied row: $(clipboard)"
  echo "copy: ok"

  # 2. A text that is no board: one warning, nothing floats, nothing changes.
  printf 'not a board' | xclip -selection clipboard -i
  xdotool key --window "$window" ctrl+v
  wait_for 10 log_has "$log_file" "clipboard paste ignored: failed to parse board json" ||
    fail "a malformed clipboard was not reported"
  echo "malformed: ok"

  # 3. Paste the wire, turn it upright, place it with its middle at (-4, 6): it stands on
  # column -4 from row 5 to row 7, the port (the old west end) at the top.
  printf '%s' "$pasted" | xclip -selection clipboard -i
  cell_on_screen -4 6
  xdotool mousemove "$cell_sx" "$cell_sy"
  sleep 0.3
  xdotool key --window "$window" ctrl+v
  sleep 0.5
  xdotool mousemove $((cell_sx + 1)) "$cell_sy"
  sleep 0.3
  xdotool key --window "$window" r
  sleep 0.5
  xdotool mousemove "$cell_sx" "$cell_sy"
  sleep 0.3
  shot=$(screenshot floating)
  keep_shot "$shot" clipboard-floating.png
  click_at "$cell_sx" "$cell_sy"
  wait_for 20 store_has '{"x":-4,"y":7,"metal":{"connections":["south"]}' '{"x":-4,"y":6,' '{"x":-4,"y":5,' '"label":"EN"' ||
    fail "the autosave does not hold the pasted wire: $(squeezed "$store/board-autosave.json")"
  shot=$(screenshot placed)
  keep_shot "$shot" clipboard-placed.png
  expect_near_cell "$shot" -4 6 "$metal_grey" "the pasted wire is not drawn"
  echo "paste: ok"

  # 4. The placed cells stay selected: Ctrl+C copies them again.
  xdotool key --window "$window" ctrl+c
  copied_again() { clipboard | grep -q '"EN"'; }
  wait_for 10 copied_again || fail "the placed cells were not copied again"
  echo "copy again: ok"

  # 5. Save the selection as a block named "wire", then place it from the Blocks picker
  # with its middle at (6, -4).
  xdotool key --window "$window" ctrl+b
  sleep 0.3
  xdotool type --window "$window" --delay 80 "wire"
  xdotool key --window "$window" Return
  block_saved() { [ -f "$store/blocks/wire.json" ]; }
  wait_for 10 block_saved || fail "Save as block wrote no blocks/wire.json"
  [[ $(squeezed "$store/blocks/wire.json") == *'"label":"EN"'* ]] || fail "the saved block is not the wire"
  xdotool key --window "$window" ctrl+shift+b
  sleep 1
  shot=$(screenshot picker)
  keep_shot "$shot" blocks-picker.png
  # The picker's first row (the user's blocks come first) sits below its title line.
  click_at $((win_x + win_w / 2)) $((win_y + 143))
  cell_on_screen 6 -4
  xdotool mousemove "$cell_sx" "$cell_sy"
  sleep 0.5
  click_at "$cell_sx" "$cell_sy"
  wait_for 20 store_has '{"x":6,"y":-3,"metal":{"connections":["south"]},"port":{"kind":"input","label":"I1"' \
    '{"x":6,"y":-4,' '{"x":6,"y":-5,' || fail "the picked block was not placed: $(squeezed "$store/board-autosave.json")"
  echo "blocks: ok"
}

xdotool mousemove 0 0
store="$work/run-clipboard/data/kelvari"
run_kelvari clipboard clipboard_session
log_has "$log_file" "application exited with error" && fail "the loop reported an error"
echo "PASS"
