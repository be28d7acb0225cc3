#!/usr/bin/env bash
# Sets everything up, builds Kelvari and starts it. With a display (DISPLAY set) the
# program simply runs there. Without one it runs for a few seconds on a private virtual
# X server, a screenshot of the screen is saved, and the program is closed again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DKELVARI_BUILD_TESTS=OFF

kelvari="$root/build/release/sim-shell/kelvari"

if [ -n "${DISPLAY:-}" ]; then
  exec "$kelvari"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvari-start-XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor it is given.
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
for _ in $(seq 100); do
  grep -q '^[0-9][0-9]*$' "$work/display" && break
  sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$work/display" || { echo "start: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=":$(cat "$work/display")"
echo "Running Kelvari on the virtual display $display"

log_dir=${SIM_LOG_DIR:-$work/logs}
mkdir -p "$log_dir"
started_at=$(($(date +%s) - 1))
DISPLAY=$display SIM_LOG_DIR=$log_dir "$kelvari" &
app_pid=$!
# The first frame is drawn once the GPU context is ready (a software rasteriser needs a
# moment for it); then give it a couple of seconds to draw.
gpu_outcome() {
  find "$log_dir" -name '*.log' -newermt "@$started_at" -exec grep -lE 'gpu context ready|gpu init failed' {} + 2>/dev/null | grep -q .
}
for _ in $(seq 300); do
  gpu_outcome && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
gpu_outcome || echo "start: no GPU start-up outcome logged within 30 s" >&2
sleep 2
if ! kill -0 "$app_pid" 2>/dev/null; then
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  echo "start: kelvari exited early with status $status" >&2
  exit 1
fi

mkdir -p "$root/build/screenshots"
screenshot="$root/build/screenshots/kelvari-start.png"
import -window root -display "$display" "$screenshot"
echo "Screenshot saved to $screenshot"

# SDL turns SIGTERM into a quit event: the program closes as if its window was closed.
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
echo "Kelvari exited with status $status"
exit "$status"
