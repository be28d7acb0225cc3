#!/usr/bin/env bash
# The real program on a private X server: started with private data and log directories,
# found by its window title and closed the way a user closes a window. Checked: the exit
# status, the log file, what the autosave store holds afterwards, and what the window
# shows (the built-in board, after resizes, and the portrait cover).
# Usage: kelvari_window_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL REFERENCE_DIR
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
reference_dir=$4

source "$(dirname "$0")/e2e_lib.sh"

# The board as it starts: checkerboard, N and P silicon, the live output port.
expect_board_drawn() {
  local shot=$1
  expect_near_cell "$shot" 0 0 "$cyan" "N silicon"
  expect_near_cell "$shot" 1 0 "$cyan" "N silicon"
  expect_near_cell "$shot" 5 0 "$magenta" "P silicon"
  # OUT is high while neither input is on: drawn in its live colour.
  cell_on_screen 7 0
  local n
  n=$(count_where "$shot" $((cell_sx - 20)) $((cell_sy - 20)) 41 41 "$live_output")
  [ "$n" -gt 20 ] || fail "the output port is not in its live colour in $shot ($n pixels)"
  # Neighbouring empty cells get the two shades of the checkerboard.
  local a b
  cell_on_screen 2 4
  a=$(pixels_in "$shot" "$cell_sx" "$cell_sy" 1 1)
  cell_on_screen 3 4
  b=$(pixels_in "$shot" "$cell_sx" "$cell_sy" 1 1)
  echo "$a" | awk "{ r = \$1; g = \$2; b = \$3; exit !($dark_bluish) }" || fail "background ($a) is not dark blue in $shot"
  echo "$b" | awk "{ r = \$1; g = \$2; b = \$3; exit !($dark_bluish) }" || fail "background ($b) is not dark blue in $shot"
  read -r _ _ blue_a <<<"$a"
  read -r _ _ blue_b <<<"$b"
  local gap=$((blue_a > blue_b ? blue_a - blue_b : blue_b - blue_a))
  [ "$gap" -ge 6 ] || fail "no checkerboard: neighbouring empty cells are $a and $b in $shot"
}


check_drawing() {
  local window=$1 shot
  settle
  window_geometry "$window"
  shot=$(screenshot board)
  expect_board_drawn "$shot"

  # The same picture as the reference, but for the noise of rasterisation.
  # KELVARI_E2E_WRITE_REFERENCE=1 stores this run's window as the new reference.
  local reference="$reference_dir/default-board-${win_w}x${win_h}.png"
  convert "$shot" -crop "${win_w}x${win_h}+${win_x}+${win_y}" +repage "$work/board-window.png"
  if [ "${KELVARI_E2E_WRITE_REFERENCE:-}" = 1 ]; then
    mkdir -p "$reference_dir" && cp "$work/board-window.png" "$reference"
    echo "reference written: $reference"
  elif [ -f "$reference" ]; then
    local differing
    differing=$(compare -metric AE -fuzz 10% "$work/board-window.png" "$reference" null: 2>&1)
    differing=${differing%% *}
    [ "${differing%.*}" -le "$reference_tolerance" ] ||
      fail "the board differs from $reference in $differing pixels (at most $reference_tolerance allowed)"
    echo "reference: $differing differing pixels"
  else
    fail "missing reference screenshot $reference"
  fi

  # A smaller landscape window keeps drawing, the board framed the same way.
  xdotool windowsize "$window" 1000 640
  settle
  window_geometry "$window"
  [ "$win_w" -eq 1000 ] && [ "$win_h" -eq 640 ] || fail "resize to 1000 x 640 gave $win_w x $win_h"
  shot=$(screenshot resized)
  expect_board_drawn "$shot"

  # Taller than wide: a dark cover over the whole window, no board.
  xdotool windowsize "$window" 600 800
  settle
  window_geometry "$window"
  shot=$(screenshot portrait)
  local total=$((win_w * win_h)) dark
  dark=$(count_where "$shot" "$win_x" "$win_y" "$win_w" "$win_h" 'r < 40 && g < 40 && b < 45')
  [ $((dark * 100)) -ge $((total * 97)) ] || fail "portrait: only $dark of $total pixels are covered"
  [ "$(count_where "$shot" "$win_x" "$win_y" "$win_w" "$win_h" "$cyan || $magenta")" -eq 0 ] ||
    fail "portrait: the board shows through the cover"

  # Back to landscape: the board is drawn again.
  xdotool windowsize "$window" 1280 720
  settle
  window_geometry "$window"
  shot=$(screenshot landscape-again)
  expect_board_drawn "$shot"
}

# Differing pixels allowed against the reference: an idle machine reproduces it exactly,
# a loaded one differed in about 500 pixels; a cell (about 44 x 44 pixels at this zoom)
# drawn differently changes well over 1500.
reference_tolerance=800

# The pointer starts away from where the window opens, so no cell is hovered.
xdotool mousemove 0 0

# 1. No saved board: the built-in board starts and is drawn, follows resizes, is covered
#    in portrait; the window closes cleanly and nothing is written to the autosave store.
run_kelvari fresh check_drawing
expect_line " INFO sim_app: kelvari starting version=0.1.0"
expect_line " INFO sim_app: board ready source=default cells=18 "
expect_line " INFO sim_shell::platform::sdl: window system ready video_driver=x11"
expect_line "DEBUG sim_shell::platform::sdl: native window kind=x11 window="
expect_line " INFO sim_shell::runtime::app: window created width="
expect_line " INFO sim_shell::runtime::app: gpu context ready width="
expect_line " INFO sim_app: kelvari exited"
log_has "$log_file" "application exited with error" && fail "fresh: the loop reported an error"
# A normal start is quiet: what the GPU library says while it looks for backends this
# machine lacks goes to the log, not to the terminal.
[ ! -s "$work/run-fresh/stderr" ] || fail "fresh: the program wrote to standard error"
store="$work/run-fresh/data/kelvari"
for f in board-autosave.json board-autosave.json.bak board-autosave.json.tmp; do
  [ ! -e "$store/$f" ] || fail "fresh: $f was written although the board never changed"
done
echo "fresh start: ok"

# 2. A truncated primary and a valid backup: the backup's board (3 cells) comes back, and
#    the damaged primary is left for the next save to replace.
store="$work/run-backup/data/kelvari"
mkdir -p "$store"
truncated='{ "version": 1, "cells": [ { "x": 0, "y": 0, "metal": { "conn'
printf '%s' "$truncated" >"$store/board-autosave.json"
cat >"$store/board-autosave.json.bak" <<'JSON'
{
  "version": 1,
  "cells": [
    { "x": 0, "y": 0, "metal": { "connections": ["east"] } },
    { "x": 1, "y": 0, "metal": { "connections": ["east", "west"] } },
    { "x": 2, "y": 0, "metal": { "connections": ["west"] } }
  ]
}
JSON
cp "$store/board-autosave.json.bak" "$work/backup-before"
run_kelvari backup
expect_line " WARN sim_shell::runtime::autosave: board autosave primary parse failed: "
expect_line " WARN sim_shell::runtime::autosave: board autosave restored from backup revision=0 source=backup"
expect_line " INFO sim_app: board ready source=autosave cells=3 "
[ "$(cat "$store/board-autosave.json")" = "$truncated" ] || fail "backup: the primary changed without an edit"
cmp -s "$store/board-autosave.json.bak" "$work/backup-before" || fail "backup: the backup file changed"
echo "restore from backup: ok"

# 3. The idle window rests: with the pointer left on the board the hovered cell's outline
#    pulses for 10 s after the last input, then nothing is drawn; a pointer moved out of
#    the window ends the hover at once. Either way the program then sleeps (the built-in
#    board's levels do not change): a few percent of a core at most, where a pulse that
#    never rests drew about 38 frames a second.
clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# expect_resting WHAT: the program uses at most 10 % of a core over the next 3 s.
expect_resting() {
  local before after
  before=$(cpu_ticks "$app_pid")
  sleep 3
  after=$(cpu_ticks "$app_pid")
  [ $(((after - before) * 100)) -le $((clock_ticks * 3 * 10)) ] ||
    fail "$1: $((after - before)) clock ticks of CPU in 3 s; the idle window does not rest"
  echo "$1: $((after - before)) clock ticks of CPU in 3 s"
}
check_idle() {
  window_geometry "$1"
  cell_on_screen 3 4
  xdotool mousemove "$cell_sx" "$cell_sy"
  sleep 12
  expect_resting "pointer resting on the board"
  xdotool mousemove "$cell_sx" $((cell_sy + 30))
  sleep 0.5
  xdotool mousemove $((win_x + win_w + 40)) $((win_y + win_h + 40))
  sleep 1
  expect_resting "pointer out of the window"
}
run_kelvari idle check_idle
xdotool mousemove 0 0
echo "idle window: ok"

echo "PASS"
