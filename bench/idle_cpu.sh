#!/usr/bin/env bash
# What the window costs: the real program on a private X server with its own data and
# log directories (as the window tests run it), the built-in board running.
#   idle: CPU time of the process (utime + stime from /proc/PID/stat) over 10 s while
#         nobody touches the window, printed as a share of one core, in three places the
#         pointer is left: on the toolbox's Pause button (its tooltip shows, then nothing
#         moves), on the board (the hovered cell's outline pulses, then rests) and moved
#         out of the window (the hover ends). Measured from 12 s after the last input,
#         once the pulses have come to rest.
#   drag: frames drawn per second while a metal stroke is dragged back and forth: the
#         frame count the program logs at exit, from a 2 s and a 6 s drag, whose
#         difference is the frames of 4 s of dragging.
# Builds nothing: takes the built programs. Exits 1 when an idle share is above
# IDLE_CPU_LIMIT_PERCENT (default 3), so it can guard the target.
# Usage: bench/idle_cpu.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL (the programs the
# window tests use, built in sim-shell/ of the build directory)
set -uo pipefail

[ $# -eq 3 ] || {
  echo "usage: $0 KELVARI X11_CLOSE_WINDOW PROJECT_CELL" >&2
  exit 2
}
kelvari=$1
closer=$2
project_cell=$3
limit=${IDLE_CPU_LIMIT_PERCENT:-3}
idle_seconds=10
# The pulses rest 10 s after the last input; the measurement starts a little later.
settle_seconds=12

source "$(dirname "$0")/../sim-shell/sdl/tests/e2e/e2e_lib.sh"

clock_ticks=$(getconf CLK_TCK)
# cpu_ticks PID: utime + stime of the process, in clock ticks. The command name may hold
# spaces, so the fields are counted after its closing parenthesis.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now_seconds() { date +%s.%N; }
frames_drawn() { sed -n 's/.*frames drawn frames=\([0-9]*\).*/\1/p' "$log_file" | tail -n 1; }

# Where the pointer is left for each idle case.
pointer_on_toolbox() {
  toolbox_on_screen pause
  xdotool mousemove "$tool_sx" "$tool_sy"
}
pointer_on_board() {
  cell_on_screen 3 4
  xdotool mousemove "$cell_sx" "$cell_sy"
}
# Over the board first, so there is a hover to end, then past the window's corner.
pointer_out_of_window() {
  pointer_on_board
  sleep 0.5
  xdotool mousemove $((win_x + win_w + 40)) $((win_y + win_h + 40))
}

# Sets idle_percent and idle_cpu_seconds for the pointer placement idle_place names.
idle_session() {
  window_geometry "$1"
  "$idle_place"
  # Start-up work (fonts, the first frames, the first live levels) is over by then, and
  # the pulses have come to rest.
  sleep "$settle_seconds"
  local ticks0 ticks1 t0 t1
  ticks0=$(cpu_ticks "$app_pid")
  t0=$(now_seconds)
  sleep "$idle_seconds"
  ticks1=$(cpu_ticks "$app_pid")
  t1=$(now_seconds)
  idle_percent=$(awk -v a="$ticks0" -v b="$ticks1" -v hz="$clock_ticks" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.2f", (b - a) / hz / (t1 - t0) * 100 }')
  idle_cpu_seconds=$(awk -v a="$ticks0" -v b="$ticks1" -v hz="$clock_ticks" 'BEGIN { printf "%.2f", (b - a) / hz }')
}

# The stroke runs along a row of empty cells above the built-in board, back and forth,
# a pointer move about every 3 ms: more often than any frame, so the frame rate is the
# drawing's, not the pointer's.
# Sets drag_frames and drag_time.
drag_for() {
  drag_seconds=$1
  run_kelvari "drag-$1" drag_session
  drag_frames=$(frames_drawn)
}
drag_session() {
  local window=$1
  window_geometry "$window"
  local y=$((win_y + win_h / 5)) x0=$((win_x + win_w / 5)) x1=$((win_x + win_w / 2))
  xdotool mousemove "$x0" "$y"
  sleep 0.2
  # N silicon then Metal: a tool key leaves Interact for Paint (Metal alone, already
  # selected, would turn into Metal Bridge).
  xdotool key --window "$window" 2
  xdotool key --window "$window" 1
  sleep 0.3
  local moves=() steps=$((drag_seconds * 300)) span=$((x1 - x0)) i phase x t0 t1
  for ((i = 1; i <= steps; i++)); do
    # A triangle wave over the row, two sweeps each way per second.
    phase=$((i * 4 * span / 300 % (2 * span)))
    if [ "$phase" -le "$span" ]; then x=$((x0 + phase)); else x=$((x0 + 2 * span - phase)); fi
    moves+=(mousemove "$x" "$y" sleep 0.003)
  done
  t0=$(now_seconds)
  xdotool mousedown 1 "${moves[@]}" mouseup 1
  t1=$(now_seconds)
  drag_time=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
}

failed=0
idle_case() {
  idle_place=$2
  run_kelvari "idle-$1" idle_session
  echo "idle, pointer $1: ${idle_cpu_seconds} s of CPU in ${idle_seconds} s = ${idle_percent} % of one core (frames drawn in the whole run: $(frames_drawn))"
  awk -v p="$idle_percent" -v l="$limit" 'BEGIN { exit !(p <= l) }' || {
    echo "FAIL: idle CPU with the pointer $1 is ${idle_percent} %, above ${limit} %"
    failed=1
  }
}
idle_case "on the toolbox" pointer_on_toolbox
idle_case "on the board" pointer_on_board
idle_case "out of the window" pointer_out_of_window

# Two drags that differ only in length: start-up, the pause before the drag and the close
# cost the same frames in both, so the difference is the frames of the extra drag time.
drag_for 2
short_frames=$drag_frames short_time=$drag_time
drag_for 6
long_frames=$drag_frames long_time=$drag_time
drag_fps=$(awk -v a="$short_frames" -v b="$long_frames" -v ta="$short_time" -v tb="$long_time" \
  'BEGIN { printf "%.1f", (b - a) / (tb - ta) }')

echo "drag: ${short_frames} frames with a ${short_time} s drag, ${long_frames} with a ${long_time} s drag = ${drag_fps} frames per second while dragging"
exit "$failed"
