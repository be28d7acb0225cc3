#!/usr/bin/env bash
# What the window costs: the real program on a private X server with its own data and
# log directories (as the window tests run it), the built-in board running.
#   idle: CPU time of the process (utime + stime from /proc/PID/stat) over 10 s while
#         nobody touches the window and the pointer rests outside it (the window on the
#         private server is smaller than the screen); printed as a share of one core.
#         A pointer resting on the board is not idle: the hovered cell's outline pulses.
#   drag: frames drawn per second while a metal stroke is dragged back and forth for 5 s
#         right after the GPU context is ready: the frame count the program logs at exit
#         over the time from the ready line in its log to the end of the drag (the drag
#         and the tenth of a second it takes to begin).
# Builds nothing: takes the built programs. Exits 1 when the idle share is above
# IDLE_CPU_LIMIT_PERCENT (default 3), so it can guard the target.
# Usage: bench/idle_cpu.sh KELVARI X11_CLOSE_WINDOW
set -uo pipefail

[ $# -eq 2 ] || {
  echo "usage: $0 KELVARI X11_CLOSE_WINDOW" >&2
  exit 2
}
kelvari=$1
closer=$2
project_cell=""
limit=${IDLE_CPU_LIMIT_PERCENT:-3}
idle_seconds=10
drag_seconds=5

source "$(dirname "$0")/../sim-shell/tests/e2e/e2e_lib.sh"

clock_ticks=$(getconf CLK_TCK)
# cpu_ticks PID: utime + stime of the process, in clock ticks. The command name may hold
# spaces, so the fields are counted after its closing parenthesis.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now_seconds() { date +%s.%N; }
frames_drawn() { sed -n 's/.*frames drawn frames=\([0-9]*\).*/\1/p' "$log_file" | tail -n 1; }
# gpu_ready_seconds: when the log says the GPU context was ready (nothing is drawn before).
gpu_ready_seconds() { date -d "$(grep -m 1 'gpu context ready' "$log_file" | cut -d' ' -f1)" +%s.%N; }

idle_session() {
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
# one pointer move every 10 ms: faster than any frame, so the frame rate is the drawing's.
drag_session() {
  local window=$1
  window_geometry "$window"
  local y=$((win_y + win_h / 5)) x0=$((win_x + win_w / 5)) x1=$((win_x + win_w / 2))
  xdotool mousemove "$x0" "$y"
  # Metal, which also leaves Interact for Paint.
  xdotool key --window "$window" 1
  xdotool mousedown 1
  local moves=() steps=$((drag_seconds * 100)) span=$((x1 - x0)) i phase x
  for ((i = 1; i <= steps; i++)); do
    # A triangle wave over the row, four sweeps each way.
    phase=$((i * 8 * span / steps % (2 * span)))
    if [ "$phase" -le "$span" ]; then x=$((x0 + phase)); else x=$((x0 + 2 * span - phase)); fi
    moves+=(mousemove "$x" "$y" sleep 0.01)
  done
  xdotool "${moves[@]}"
  xdotool mouseup 1
  drag_end=$(now_seconds)
}

# The window opens away from the screen's corner, so a pointer there never enters it.
xdotool mousemove 0 0
run_kelvari idle idle_session
idle_frames=$(frames_drawn)
run_kelvari drag drag_session
drag_frames=$(frames_drawn)
drag_start=$(gpu_ready_seconds)
drag_fps=$(awk -v n="$drag_frames" -v t0="$drag_start" -v t1="$drag_end" 'BEGIN { printf "%.1f", n / (t1 - t0) }')

echo "idle: ${idle_cpu_seconds} s of CPU in ${idle_seconds} s = ${idle_percent} % of one core (frames drawn in the whole run: ${idle_frames})"
echo "drag: ${drag_frames} frames in $(awk -v t0="$drag_start" -v t1="$drag_end" 'BEGIN { printf "%.2f", t1 - t0 }') s from GPU ready to the end of the drag = ${drag_fps} frames per second"
awk -v p="$idle_percent" -v l="$limit" 'BEGIN { exit !(p <= l) }' || {
  echo "FAIL: idle CPU ${idle_percent} % is above ${limit} %"
  exit 1
}
