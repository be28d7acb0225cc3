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

if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1 || ! command -v import >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb, xdotool or ImageMagick is not installed (scripts/setup.sh installs them)"
  exit 77
fi

# In sanitizer builds: system libraries' process-lifetime caches are not our leaks. The
# caller's suppressions win; without any, the project's list applies.
case "${LSAN_OPTIONS:-}" in
  *suppressions=*) ;;
  *) export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../../.." && pwd)/tests/sanitizers/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvari-e2e-XXXXXX")
xvfb_pid=""
app_pid=""

cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$work"/run-*/logs/*.log "$work"/run-*/stderr; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

# Polls `command...` every 0.1 s for at most $1 seconds.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# Xvfb chooses a free display number itself and writes it to the descriptor it is given.
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 1600x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
display_ready() { grep -q '^[0-9][0-9]*$' "$work/display"; }
wait_for 20 display_ready || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
echo "Xvfb on display $DISPLAY"

log_has() { grep -qF -- "$2" "$1"; }

# run_kelvari NAME: starts the program with its own data and log directories, waits for
# its window and for the start-up to finish, then closes the window. Sets `log_file`.
run_kelvari() {
  local name=$1
  local dir="$work/run-$name"
  mkdir -p "$dir/data" "$dir/logs"
  XDG_DATA_HOME="$dir/data" SIM_LOG_DIR="$dir/logs" "$kelvari" >"$dir/stdout" 2>"$dir/stderr" &
  app_pid=$!

  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelvari$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "$name: no visible window titled Kelvari appeared"

  local logs=("$dir"/logs/*.log)
  [ "${#logs[@]}" -eq 1 ] && [ -f "${logs[0]}" ] || fail "$name: expected exactly one log file, found: ${logs[*]}"
  log_file=${logs[0]}
  gpu_outcome() { log_has "$log_file" "gpu context ready" || log_has "$log_file" "gpu init failed: "; }
  wait_for 30 gpu_outcome || fail "$name: the GPU start-up outcome was never logged"
  log_has "$log_file" "gpu context ready" || fail "$name: no GPU context: $(grep 'gpu init failed' "$log_file")"

  [ -z "${2:-}" ] || "$2" "$window"

  "$closer" "$window" || fail "$name: could not send the close request"
  exited() { ! kill -0 "$app_pid" 2>/dev/null; }
  wait_for 20 exited || fail "$name: still running 20 s after the close request"
  wait "$app_pid"
  app_status=$?
  app_pid=""
  [ "$app_status" -eq 0 ] || fail "$name: exit status $app_status, expected 0"

  local after_logs=("$dir"/logs/*.log)
  [ "${#after_logs[@]}" -eq 1 ] || fail "$name: expected one log file after exit, found ${#after_logs[@]}"
}

expect_line() {
  log_has "$log_file" "$1" || fail "log line missing: $1"
}

# Colour checks on screenshots, through ImageMagick's text dump of a crop.
# pixels_in SHOT X Y W H: one "r g b" line per pixel of the crop.
pixels_in() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
    sed -n 's/^[0-9]*,[0-9]*: (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# count_where SHOT X Y W H AWK_CONDITION: how many pixels of the crop satisfy the condition
# on r, g and b.
count_where() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5 condition=$6
  pixels_in "$shot" "$x" "$y" "$w" "$h" | awk "{ r = \$1; g = \$2; b = \$3; if ($condition) n++ } END { print n + 0 }"
}
# Hues the board uses: N silicon is cyan, P silicon magenta, a live output port light orange.
cyan='r < 90 && g > 170 && b > 200'
magenta='r > 190 && g < 90 && b > 150'
live_output='r > 215 && g > 140 && g < 200 && b < 130'
dark_bluish='b > r && b < 110 && r < 80'

# window_geometry WINDOW: sets win_x, win_y, win_w, win_h.
window_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
}

# cell_on_screen CELL_X CELL_Y: sets cell_sx, cell_sy, the cell centre in screen pixels for
# the current window geometry and the start-up camera of the built-in board.
cell_on_screen() {
  local line
  line=$("$project_cell" "$win_w" "$win_h" "$1" "$2") || fail "project_cell failed"
  read -r _ _ cell_sx cell_sy <<<"$line"
  cell_sx=$((cell_sx + win_x))
  cell_sy=$((cell_sy + win_y))
}

# expect_near_cell SHOT CELL_X CELL_Y CONDITION WHAT: some pixel within 10 pixels of the
# cell centre has the colour (the screen effect bends the picture slightly).
expect_near_cell() {
  cell_on_screen "$2" "$3"
  local n
  n=$(count_where "$1" $((cell_sx - 10)) $((cell_sy - 10)) 21 21 "$4")
  [ "$n" -gt 0 ] || fail "$5: no such pixel near cell ($2, $3) at screen ($cell_sx, $cell_sy) in $1"
}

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

screenshot() {
  import -window root -display "$DISPLAY" "$work/$1.png" || fail "screenshot $1 failed"
  echo "$work/$1.png"
}

# Frames under a software rasteriser can take a few hundred milliseconds: give the window
# a couple of seconds after each change.
settle() { sleep 3; }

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

echo "PASS"
