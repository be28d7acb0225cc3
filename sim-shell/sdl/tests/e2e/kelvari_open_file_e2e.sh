#!/usr/bin/env bash
# `kelvari FILE`, as a double-click on a board file runs it, on a private X server: a good
# board replaces the user's board on screen and in the autosave store, as Import JSON
# does; a broken or missing file changes nothing and the log says why. With Kelvari
# already running, a second `kelvari FILE` hands the board to it and opens no window.
# Usage: kelvari_open_file_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4

source "$(dirname "$0")/e2e_lib.sh"

row_y=4
row_x0=1
row_x1=5
default_board=$("$cli" default-board | tr -d ' \n')
[ -n "$default_board" ] || fail "kelvari-cli default-board printed nothing"

# The built-in board with a metal row across empty cells, as Export would write it.
boards="$work/my boards"
mkdir -p "$boards"
"$cli" default-board >"$work/default.json"
steps=""
for ((x = row_x0; x <= row_x1; x++)); do
  if [ "$x" -eq "$row_x0" ]; then connections='"east"'
  elif [ "$x" -eq "$row_x1" ]; then connections='"west"'
  else connections='"east", "west"'; fi
  steps+="${steps:+, }{\"x\": $x, \"y\": $row_y, \"connections\": [$connections]}"
done
echo "[{\"op\": \"paint_metal\", \"steps\": [$steps]}]" >"$work/row.json"
"$cli" apply "$work/default.json" "$work/row.json" >"$boards/row board.json" || fail "kelvari-cli apply"
head -c 200 "$boards/row board.json" >"$boards/broken.json"

# 1. A good board, named by a path with spaces. The camera frames the board it loads.
store="$work/run-good/data/kelvari"
kelvari_args=("$boards/row board.json")
eval "builtin_$(declare -f cell_on_screen)"
cell_on_screen() {
  local line
  line=$("$project_cell" --board "$boards/row board.json" "$win_w" "$win_h" "$1" "$2") || fail "project_cell failed"
  read -r _ _ cell_sx cell_sy <<<"$line"
  cell_sx=$((cell_sx + win_x))
  cell_sy=$((cell_sy + win_y))
}
show_good() {
  window_geometry "$1"
  park_pointer
  poll_shot good 20 row_is_metal || { keep_shot "$shot"; fail "good: the opened board's row is not drawn"; }
  keep_shot "$shot"
  wait_for 20 autosave_has_row || fail "good: the autosave does not hold the opened board"
}
run_kelvari good show_good
expect_line " INFO sim_app: board file requested path=$boards/row board.json"
log_has "$log_file" "board import failed" && fail "good: $(grep 'board import failed' "$log_file")"
[ "$(squeezed "$store/board-autosave.json")" = "$(squeezed "$boards/row board.json")" ] ||
  fail "good: the autosave is not the opened board"
echo "good board: ok"
eval "board_$(declare -f cell_on_screen)"
eval "$(declare -f builtin_cell_on_screen | sed 1s/builtin_//)"

# 2. A broken board and a missing file: the user's own board (the built-in one, saved)
# stays on screen and on disk, and one warning names the reason.
# expect_unchanged NAME FILE REASON_PREFIX
expect_unchanged() {
  local name=$1 file=$2 reason=$3
  store="$work/run-$name/data/kelvari"
  mkdir -p "$store"
  cp "$work/default.json" "$store/board-autosave.json"
  kelvari_args=("$file")
  show_unchanged() {
    window_geometry "$1"
    park_pointer
    poll_shot "$name" 20 row_is_empty || { keep_shot "$shot"; fail "$name: the board on screen changed"; }
    keep_shot "$shot"
    # Frames have run by now: an accepted import would have been saved already.
    settle
  }
  run_kelvari "$name" show_unchanged
  expect_line " WARN sim_shell::runtime::app: board import failed: $reason"
  [ "$(grep -c 'board import failed' "$log_file")" -eq 1 ] || fail "$name: expected one import warning"
  [ "$(squeezed "$store/board-autosave.json")" = "$default_board" ] || fail "$name: the autosave changed"
  [ ! -e "$store/board-autosave.json.bak" ] || fail "$name: a save ran (there is a backup)"
  echo "$name: ok"
}
expect_unchanged broken "$boards/broken.json" ""
expect_unchanged missing "$boards/no such board.json" "$boards/no such board.json: No such file or directory"

# 3. Handed over: the running instance (on the built-in board) shows the second one's
# board. It refuses a broken board with the reason and a warning; a missing file never
# reaches it.
use_private_runtime_dir
store="$work/run-handed/data/kelvari"
kelvari_args=()
second_kelvari() {
  mkdir -p "$work/second/data" "$work/second/logs"
  XDG_DATA_HOME="$work/second/data" SIM_LOG_DIR="$work/second/logs" timeout 20 "$kelvari" "$@" \
    >"$work/second/stdout" 2>"$work/second/stderr"
}
show_handed() {
  window_geometry "$1"
  park_pointer
  wait_for 10 test -S "$XDG_RUNTIME_DIR/kelvari/control" || fail "handed: no control socket"
  poll_shot handed-before 20 row_is_empty || fail "handed: the built-in board is not shown"
  second_kelvari "$boards/no such board.json"
  local status=$?
  [ "$status" -eq 1 ] && grep -qx "kelvari: board import failed: $boards/no such board.json: No such file or directory" "$work/second/stderr" ||
    fail "handed: a missing file gave status $status: $(cat "$work/second/stderr")"
  second_kelvari "$boards/broken.json"
  status=$?
  [ "$status" -eq 1 ] &&
    grep -q "^kelvari: the running Kelvari refused the board file: error: board import failed: " "$work/second/stderr" ||
    fail "handed: a broken file gave status $status: $(cat "$work/second/stderr")"
  poll_shot handed-refused 5 row_is_empty || fail "handed: the refused board changed the board on screen"
  second_kelvari "$boards/row board.json"
  status=$?
  [ "$status" -eq 0 ] || fail "handed: second kelvari FILE: status $status: $(cat "$work/second/stderr")"
  [ -z "$(xdotool search --onlyvisible --name '^Kelvari$' | sed 1d)" ] || fail "handed: a second window opened"
  eval "$(declare -f board_cell_on_screen | sed 1s/board_//)"
  poll_shot handed 20 row_is_metal || { keep_shot "$shot"; fail "handed: the handed board's row is not drawn"; }
  wait_for 20 autosave_has_row || fail "handed: the autosave does not hold the handed board"
}
run_kelvari handed show_handed
expect_line " INFO sim_shell::control: control request accepted request=open"
expect_line " WARN sim_shell::control: control request refused: board import failed: "
[ "$(grep -c 'control request' "$log_file")" -eq 2 ] || fail "handed: the missing file reached the running instance"
echo "handed over: ok"
echo "PASS"
