#!/usr/bin/env bash
# The real program on a private X server: started with private data and log directories,
# found by its window title and closed the way a user closes a window. Checked: the exit
# status, the log file and what the autosave store holds afterwards.
# Usage: kelvari_window_e2e.sh KELVARI X11_CLOSE_WINDOW
set -uo pipefail

kelvari=$1
closer=$2

if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb or xdotool is not installed (scripts/setup.sh installs both)"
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

# CPU time (user + system, clock ticks) the process has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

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
  wait_for 20 log_has "$log_file" "gpu init failed: " || fail "$name: the GPU start-up outcome was never logged"

  # Without a GPU context nothing asks for frames: the idle window sleeps.
  local before after
  before=$(cpu_ticks "$app_pid")
  sleep 1
  after=$(cpu_ticks "$app_pid")
  [ $((after - before)) -le 20 ] || fail "$name: idle window used $((after - before)) CPU ticks in one second"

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

# 1. No saved board: the built-in board starts, the window closes cleanly, nothing is
#    written to the autosave store.
run_kelvari fresh
expect_line " INFO sim_app: kelvari starting version=0.1.0"
expect_line " INFO sim_app: board ready source=default cells=18 "
expect_line " INFO sim_shell::platform::sdl: window system ready video_driver=x11"
expect_line "DEBUG sim_shell::platform::sdl: native window kind=x11 window="
expect_line " INFO sim_shell::runtime::app: window created width="
expect_line "ERROR sim_shell::runtime::app: gpu init failed: GPU rendering is not available in this build"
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
