#!/usr/bin/env bash
# The control socket of the real program on a private X server: kelvari-cli host requests
# answered and logged, a second kelvari refused or handing its lesson over, a lesson that
# cannot start refused before it reaches the program, the socket's modes, and the socket
# gone after the window is closed.
# Usage: kelvari_host_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI TEST_LESSONS
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4
lessons=$5

source "$(dirname "$0")/e2e_lib.sh"

use_private_runtime_dir
socket="$XDG_RUNTIME_DIR/kelvari/control"

# host COMMAND... : runs kelvari-cli host, sets `out`, `err` and `status`.
host() {
  out=$("$cli" host "$@" 2>"$work/host-stderr")
  status=$?
  err=$(cat "$work/host-stderr")
}

# A second kelvari with its own data and logs, so the first run's files stay its own.
second_kelvari() {
  mkdir -p "$work/second/data" "$work/second/logs"
  XDG_DATA_HOME="$work/second/data" SIM_LOG_DIR="$work/second/logs" timeout 20 "$kelvari" "$@" \
    >"$work/second/stdout" 2>"$work/second/stderr"
}

drive_host() {
  wait_for 10 test -S "$socket" || fail "no control socket at $socket"
  [ "$(stat -c %a "$XDG_RUNTIME_DIR/kelvari")" = 700 ] || fail "socket directory mode $(stat -c %a "$XDG_RUNTIME_DIR/kelvari")"
  [ "$(stat -c %a "$socket")" = 600 ] || fail "socket mode $(stat -c %a "$socket")"

  for request in suspend resume restore; do
    host "$request"
    [ "$status" -eq 0 ] && [ "$out" = ok ] || fail "host $request: status $status, out '$out', err '$err'"
  done
  host lesson "$lessons/course/first"
  [ "$status" -eq 0 ] && [ "$out" = ok ] || fail "host lesson: status $status, out '$out', err '$err'"

  mkdir -p "$work/no-start"
  echo '{"title": "No start", "start_running": false}' >"$work/no-start/lesson.json"
  printf 'title: Intro\n---\nHi\n===\n' >"$work/no-start/lesson.txt"
  host lesson "$work/no-start"
  [ "$status" -eq 1 ] && [ "$out" = "error: script start failed: unknown node 'Start'" ] ||
    fail "host lesson without Start: status $status, out '$out', err '$err'"

  second_kelvari
  local second_status=$?
  [ "$second_status" -eq 1 ] || fail "second kelvari: status $second_status, expected 1"
  grep -qx "Kelvari is already running" "$work/second/stderr" || fail "second kelvari said: $(cat "$work/second/stderr")"

  second_kelvari --lesson "$lessons/course/second"
  second_status=$?
  [ "$second_status" -eq 0 ] || fail "second kelvari --lesson: status $second_status: $(cat "$work/second/stderr")"
  [ -z "$(xdotool search --onlyvisible --name '^Kelvari$' | sed 1d)" ] || fail "a second window opened"
  test -S "$socket" || fail "the second instance removed the first one's socket"
}

run_kelvari host drive_host
expect_line " INFO sim_shell::control: control socket listening path=$socket"
for request in suspend resume restore lesson; do
  expect_line " INFO sim_shell::control: control request accepted request=$request"
done
expect_line " WARN sim_shell::control: control request refused: script start failed: unknown node 'Start' request=lesson"
[ "$(grep -c "control request accepted request=lesson" "$log_file")" -eq 2 ] || fail "expected two accepted lessons"
[ ! -e "$socket" ] || fail "the control socket outlived the program"
echo "control socket: ok"

# Without a runtime directory there is no socket, and the log says so once.
unset XDG_RUNTIME_DIR
run_kelvari no-runtime-dir
expect_line " INFO sim_shell::control: control socket disabled: XDG_RUNTIME_DIR is not set"
echo "no runtime directory: ok"

echo "PASS"
