#!/usr/bin/env bash
# What the window costs: the real program on a private X server with its own data and
# log directories (as the window tests run it), the built-in board running.
#   idle: CPU time of the process (utime + stime from /proc/PID/stat) over 10 s while
#         nobody touches the window, the pointer resting on the toolbox's Pause button
#         (its tooltip shows, then nothing moves); printed as a share of one core. A
#         pointer on the board is not idle: the hovered cell's outline pulses, and so
#         does the last one hovered after the pointer left the window.
#   drag: frames drawn per second while a metal stroke is dragged back and forth: the
#         frame count the program logs at exit, from a 2 s and a 6 s drag, whose
#         difference is the frames of 4 s of dragging.
# Builds nothing: takes the built programs. Exits 1 when the idle share is above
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

source "$(dirname "$0")/../sim-shell/sdl/tests/e2e/e2e_lib.sh"

clock_ticks=$(getconf CLK_TCK)
# cpu_ticks PID: utime + stime of the process, in clock ticks. The command name may hold
# spaces, so the fields are counted after its closing parenthesis.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now_seconds() { date +%s.%N; }
frames_drawn() { sed -n 's/.*frames drawn frames=\([0-9]*\).*/\1/p' "$log_file" | tail -n 1; }

idle_session() {
  window_geometry "$1"
  toolbox_on_screen pause
  xdotool mousemove "$tool_sx" "$tool_sy"
  # Start-up work (fonts, the first frames, the first live levels) is over by then.
  sleep 3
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

run_kelvari idle idle_session
idle_frames=$(frames_drawn)
# Two drags that differ only in length: start-up, the pause before the drag and the close
# cost the same frames in both, so the difference is the frames of the extra drag time.
drag_for 2
short_frames=$drag_frames short_time=$drag_time
drag_for 6
long_frames=$drag_frames long_time=$drag_time
drag_fps=$(awk -v a="$short_frames" -v b="$long_frames" -v ta="$short_time" -v tb="$long_time" \
  'BEGIN { printf "%.1f", (b - a) / (tb - ta) }')

echo "idle: ${idle_cpu_seconds} s of CPU in ${idle_seconds} s = ${idle_percent} % of one core (frames drawn in the whole run: ${idle_frames})"
echo "drag: ${short_frames} frames with a ${short_time} s drag, ${long_frames} with a ${long_time} s drag = ${drag_fps} frames per second while dragging"
awk -v p="$idle_percent" -v l="$limit" 'BEGIN { exit !(p <= l) }' || {
  echo "FAIL: idle CPU ${idle_percent} % is above ${limit} %"
  exit 1
}
