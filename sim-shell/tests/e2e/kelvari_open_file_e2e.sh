#!/usr/bin/env bash
# `kelvari FILE`, as a double-click on a board file runs it, on a private X server: a good
# board replaces the user's board on screen and in the autosave store, as Import JSON
# does; a broken or missing file changes nothing and the log says why.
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
expect_unchanged missing "$boards/no such board.json" "No such file or directory"
echo "PASS"
