#!/usr/bin/env bash
# `kelvari DESIGN.v` on a private X server: the design is synthesised and laid out in the
# background, and the board that loads (on screen and in the autosave store) is the one
# `kelvari-cli synth` makes of the same file. A design Yosys refuses gives one warning
# with Yosys's reason and leaves the user's board as it was.
# Usage: kelvari_verilog_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI DESIGN.v
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4
design=$5

if [ -z "${KELVARI_YOSYS:-}" ] && ! command -v yosys >/dev/null 2>&1; then
  echo "SKIPPED: yosys is not installed (scripts/setup.sh installs it)"
  exit 77
fi

source "$(dirname "$0")/e2e_lib.sh"

default_board=$("$cli" default-board | tr -d ' \n')
[ -n "$default_board" ] || fail "kelvari-cli default-board printed nothing"
"$cli" default-board >"$work/default.json"
"$cli" synth "$design" -o "$work/expected.json" 2>"$work/synth.log" || fail "kelvari-cli synth: $(cat "$work/synth.log")"
expected=$(squeezed "$work/expected.json")
[ -n "$expected" ] || fail "kelvari-cli synth wrote no board"

# 1. The design loads as an imported board does: it replaces the built-in one in the
# store, and the window shows it (many more silicon cells than the two-gate default).
store="$work/run-good/data/kelvari"
kelvari_args=("$design")
silicon_pixels() { count_where "$1" "$win_x" "$win_y" "$win_w" "$win_h" "($cyan) || ($magenta)"; }
autosave_is_design() { [ "$(squeezed "$store/board-autosave.json")" = "$expected" ]; }
show_design() {
  window_geometry "$1"
  park_pointer
  wait_for 60 autosave_is_design || fail "good: the autosave is not the laid-out design"
  settle
  shot=$(screenshot good)
  keep_shot "$shot"
  local silicon
  silicon=$(silicon_pixels "$shot")
  [ "$silicon" -gt 2000 ] || fail "good: the laid-out board is not drawn ($silicon silicon pixels)"
}
run_kelvari good show_design
expect_line " INFO sim_app: board file requested path=$design"
log_has "$log_file" "board import failed" && fail "good: $(grep 'board import failed' "$log_file")"
for label in 'a[0]' 'b[3]' 'sum[3]'; do
  grep -qF "\"label\": \"$label\"" "$store/board-autosave.json" || fail "good: no port labelled $label"
done
echo "design: ok"

# 2. A design Yosys refuses: one warning with its error, and the user's board (the
# built-in one, saved) stays on disk and on screen.
printf 'module broken(input a, output y);\n  assign y = ;\nendmodule\n' >"$work/broken.v"
store="$work/run-broken/data/kelvari"
mkdir -p "$store"
cp "$work/default.json" "$store/board-autosave.json"
kelvari_args=("$work/broken.v")
refused() { log_has "$log_file" "board import failed: "; }
show_unchanged() {
  window_geometry "$1"
  park_pointer
  wait_for 60 refused || fail "broken: no import warning"
  settle
  shot=$(screenshot broken)
  keep_shot "$shot"
}
run_kelvari broken show_unchanged
[ "$(grep -c 'board import failed' "$log_file")" -eq 1 ] || fail "broken: expected one import warning"
grep 'board import failed' "$log_file" | grep -qi "syntax error" || fail "broken: the warning lacks Yosys's reason: $(grep 'board import failed' "$log_file")"
[ "$(squeezed "$store/board-autosave.json")" = "$default_board" ] || fail "broken: the autosave changed"
[ ! -e "$store/board-autosave.json.bak" ] || fail "broken: a save ran (there is a backup)"
echo "broken design: ok"
echo "PASS"
