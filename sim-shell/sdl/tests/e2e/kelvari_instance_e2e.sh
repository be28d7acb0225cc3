#!/usr/bin/env bash
# What one window owns, with the real program on a private X server: a board opened just
# before the close is in the autosave after the exit; a second start on the same data
# says Kelvari is running and opens nothing, also without a control socket; hand-overs
# leave the running window's log alone; a board past the request limit is handed over by
# its path; named pipes in place of a board file, the autosave or the probes file block
# nothing; and a save that keeps failing is retried ever more slowly.
# Usage: kelvari_instance_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4

source "$(dirname "$0")/e2e_lib.sh"

# A start beside a running one, on the same data and log directories as run `name`.
# Sets `second_status`.
second_start() {
  local name=$1
  shift
  XDG_DATA_HOME="$work/run-$name/data" SIM_LOG_DIR="$work/run-$name/logs" timeout 20 "$kelvari" "$@" \
    >"$work/second-stdout" 2>"$work/second-stderr"
  second_status=$?
}
# same_board SAVED PRINTED: the autosave holds the board kelvari-cli printed (which ends
# in a newline the autosave has not).
same_board() { cmp -s <(cat "$1"; echo) "$2"; }
no_second_window() { [ -z "$(xdotool search --onlyvisible --name '^Kelvari$' | sed 1d)" ]; }

# 1. Closing right after a large board arrives: its save is still being written when the
#    close comes, and the exit waits for it.
"$cli" generate --cells 300000 >"$work/large.json" || fail "kelvari-cli generate"
store="$work/run-close/data/kelvari"
kelvari_args=("$work/large.json")
close_at_once() {
  wait_for 20 log_has "$log_file" "board file requested" || fail "close: the board file was never requested"
}
run_kelvari close close_at_once
same_board "$store/board-autosave.json" "$work/large.json" || fail "close: the autosave is not the opened board"
leftovers=$(find "$store" -name '*.tmp*')
[ -z "$leftovers" ] || fail "close: temporary files left: $leftovers"
echo "close keeps the last board: ok"
kelvari_args=()

# 2. One window per data directory, with or without a control socket.
saved_runtime_dir=${XDG_RUNTIME_DIR-}
unset XDG_RUNTIME_DIR
second_is_refused() {
  second_start locked
  [ "$second_status" -eq 1 ] || fail "locked: second start exit status $second_status"
  grep -qx "Kelvari is already running" "$work/second-stderr" || fail "locked: second said $(cat "$work/second-stderr")"
  second_start locked "$work/large.json"
  [ "$second_status" -eq 1 ] || fail "locked: second start with a board: exit status $second_status"
  grep -q "^kelvari: cannot hand the board file to the running Kelvari: XDG_RUNTIME_DIR is not set" \
    "$work/second-stderr" || fail "locked: second with a board said $(cat "$work/second-stderr")"
  no_second_window || fail "locked: a second window opened"
}
run_kelvari locked second_is_refused
echo "one window without a socket: ok"
[ -n "$saved_runtime_dir" ] && export XDG_RUNTIME_DIR=$saved_runtime_dir
use_private_runtime_dir

# 3. Hand-overs: more than the log files kept, each to the running window, none of them
#    touching its log; the last one a board far past the 4 MiB request limit.
"$cli" default-board >"$work/small.json"
"$cli" generate --cells 40000 >"$work/over-limit.json"
[ "$(stat -c %s "$work/over-limit.json")" -gt 4194304 ] || fail "the hand-over board is not past 4 MiB"
store="$work/run-handed/data/kelvari"
hand_over_many() {
  wait_for 10 test -S "$XDG_RUNTIME_DIR/kelvari/control" || fail "handed: no control socket"
  local i
  for i in 1 2 3 4 5 6 7 8 9; do
    second_start handed "$work/small.json"
    [ "$second_status" -eq 0 ] || fail "handed: hand-over $i exit status $second_status: $(cat "$work/second-stderr")"
  done
  # Other data, the same logs: the socket, not the lock, finds the running window.
  XDG_DATA_HOME="$work/other-data" SIM_LOG_DIR="$work/run-handed/logs" timeout 20 "$kelvari" "$work/small.json" \
    >"$work/second-stdout" 2>"$work/second-stderr" ||
    fail "handed: hand-over from other data failed: $(cat "$work/second-stderr")"
  [ -f "$log_file" ] || fail "handed: the running window's log file is gone"
  local logs=("$work"/run-handed/logs/*.log)
  [ "${#logs[@]}" -eq 1 ] || fail "handed: the hand-overs made log files: ${logs[*]}"
  second_start handed "$(realpath --relative-to=. "$work/over-limit.json")"
  [ "$second_status" -eq 0 ] || fail "handed: the large board: exit status $second_status: $(cat "$work/second-stderr")"
  no_second_window || fail "handed: a second window opened"
  saved_large() { same_board "$store/board-autosave.json" "$work/over-limit.json"; }
  wait_for 30 saved_large || fail "handed: the large board never reached the autosave"
}
run_kelvari handed hand_over_many
[ "$(grep -c "control request accepted request=open" "$log_file")" -eq 11 ] || fail "handed: expected eleven accepted boards"
echo "hand-overs: ok"

# 4. Named pipes where files are read: nothing waits for a writer that never comes.
store="$work/run-pipes/data/kelvari"
mkdir -p "$store"
mkfifo "$store/board-autosave.json" "$store/probes.json" "$work/pipe.json"
kelvari_args=("$work/pipe.json")
pipes_read() {
  wait_for 10 log_has "$log_file" "board import failed: $work/pipe.json: not a regular file" ||
    fail "pipes: the board file pipe was not refused"
}
run_kelvari pipes pipes_read
expect_line "board autosave primary load failed: $store/board-autosave.json: not a regular file"
expect_line "probes file ignored: $store/probes.json: not a regular file"
echo "named pipes: ok"
kelvari_args=()

# 5. A save that keeps failing (a directory where the autosave goes) is tried again after
#    1, 2, 4 ... seconds, not in a loop.
store="$work/run-failing/data/kelvari"
mkdir -p "$store/board-autosave.json/in-the-way"
kelvari_args=("$work/small.json")
failing_saves() {
  wait_for 10 log_has "$log_file" "board autosave save failed: " || fail "failing: no failed save"
  sleep 5
}
run_kelvari failing failing_saves
failures=$(grep -c "board autosave save failed: " "$log_file")
[ "$failures" -le 5 ] || fail "failing: $failures failed saves in about 5 s"
[ "$(stat -c %s "$log_file")" -lt 65536 ] || fail "failing: the log grew to $(stat -c %s "$log_file") bytes"
echo "failing saves back off: ok ($failures attempts)"

echo "PASS"
