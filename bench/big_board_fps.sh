#!/usr/bin/env bash
# What a big design costs the window: the real program on a private X server (as the
# window tests run it), a board laid out from a netlist (by default ISCAS c6288, 4,800
# transistors) opened with `kelvari FILE`, running, and zoomed to fit with Home.
#   still: frames drawn per second while the fitted board runs and nobody touches it;
#   pan:   frames drawn per second while the middle button drags the view back and forth;
#   fast:  the same at the fastest run speed (`]` four times), with the ticks per second
#          `kelvari-cli host status` reports.
# Frames are counted as bench/idle_cpu.sh counts them: the frame count the program logs at
# exit, from a short and a long hold of the same case, whose difference is the frames of
# the extra time. Exits 1 when a still or pan rate is below MIN_FPS (default 60) or the
# fast rate below MIN_FAST_FPS (default 30).
# Usage: bench/big_board_fps.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI [BOARD_OR_NETLIST]
set -uo pipefail

[ $# -ge 4 ] && [ $# -le 5 ] || {
  echo "usage: $0 KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI [BOARD_OR_NETLIST]" >&2
  exit 2
}
kelvari=$1
closer=$2
project_cell=$3
cli=$4
source_file=${5:-$(cd "$(dirname "$0")/.." && pwd)/../shared/netlists/c6288.bench}
min_fps=${MIN_FPS:-60}
min_fast_fps=${MIN_FAST_FPS:-30}
# Opening and laying the board out on screen; the fit's easing; then the hold.
load_seconds=${LOAD_SECONDS:-12}

source "$(dirname "$0")/../sim-shell/sdl/tests/e2e/e2e_lib.sh"
use_private_runtime_dir

board="$work/board.json"
case "$source_file" in
  *.json) cp "$source_file" "$board" ;;
  *) "$cli" layout "$source_file" -o "$board" || fail "could not lay out $source_file" ;;
esac
kelvari_args=("$board")

frames_drawn() { sed -n 's/.*frames drawn frames=\([0-9]*\).*/\1/p' "$log_file" | tail -n 1; }
now_seconds() { date +%s.%N; }

# The board loaded and fitted: waits for the open, presses Home and lets the easing end.
fit_board() {
  local window=$1
  loaded() { "$cli" host status 2>/dev/null | grep -q '"cells":[1-9]'; }
  wait_for 60 loaded || fail "the board never opened"
  sleep "$load_seconds"
  xdotool key --window "$window" Home
  sleep 2
}

hold_still() { sleep "$hold_seconds"; }

# Middle-button drags of a fifth of the window, back and forth, a move about every 10 ms.
hold_panning() {
  window_geometry "$1"
  local x0=$((win_x + win_w * 2 / 5)) x1=$((win_x + win_w * 3 / 5)) y=$((win_y + win_h / 2))
  local moves=() steps=$((hold_seconds * 100)) span=$((x1 - x0)) i phase x
  for ((i = 1; i <= steps; i++)); do
    phase=$((i * 2 * span / 100 % (2 * span)))
    if [ "$phase" -le "$span" ]; then x=$((x0 + phase)); else x=$((x0 + 2 * span - phase)); fi
    moves+=(mousemove "$x" "$y" sleep 0.01)
  done
  xdotool mousemove "$x0" "$y" mousedown 2 "${moves[@]}" mouseup 2
}

hold_fastest() {
  xdotool key --window "$1" bracketright bracketright bracketright bracketright
  sleep "$hold_seconds"
  fast_status=$("$cli" host status)
}

# session CASE: fits the board, then holds the case for hold_seconds, timed.
session() {
  local window=$1 t0 t1
  fit_board "$window"
  t0=$(now_seconds)
  "$hold" "$window"
  t1=$(now_seconds)
  hold_time=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
}

# measure NAME HOLD: sets fps from a 2 s and an 8 s hold.
measure() {
  hold=$2
  hold_seconds=2
  run_kelvari "$1-short" session
  local short_frames short_time=$hold_time
  short_frames=$(frames_drawn)
  hold_seconds=8
  run_kelvari "$1-long" session
  local long_frames long_time=$hold_time
  long_frames=$(frames_drawn)
  fps=$(awk -v a="$short_frames" -v b="$long_frames" -v ta="$short_time" -v tb="$long_time" \
    'BEGIN { printf "%.1f", (b - a) / (tb - ta) }')
  echo "$1: ${short_frames} frames with a ${short_time} s hold, ${long_frames} with ${long_time} s = ${fps} frames per second"
}

failed=0
below() { awk -v f="$1" -v m="$2" 'BEGIN { exit !(f < m) }'; }

echo "board: $source_file ($(grep -o '"x"' "$board" | wc -l) cells), window $(xdpyinfo 2>/dev/null | sed -n 's/.*dimensions: *\([0-9x]*\).*/\1/p') screen"
measure still hold_still
below "$fps" "$min_fps" && { echo "FAIL: still below $min_fps"; failed=1; }
measure pan hold_panning
below "$fps" "$min_fps" && { echo "FAIL: panning below $min_fps"; failed=1; }
measure fastest hold_fastest
echo "fastest: $fast_status"
below "$fps" "$min_fast_fps" && { echo "FAIL: fastest below $min_fast_fps"; failed=1; }
exit "$failed"
