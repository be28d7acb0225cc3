#!/usr/bin/env bash
# A board far larger than the detailed view in the real window: Home fits it (the view
# `kelvari-cli host status` reports then covers the whole board, and the board is drawn as
# its overview picture), the wheel zooms back in to the cells and "-" back out to the fit,
# the settings menu's Fit board does what Home does and its speed entry steps the run
# speed.
# Usage: kelvari_overview_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4

source "$(dirname "$0")/e2e_lib.sh"
use_private_runtime_dir

# About 160,000 cells of working circuits, some 400 cells across.
"$cli" generate --cells 160000 >"$work/big.json" || fail "generate failed"
kelvari_args=("$work/big.json")

status() { out=$("$cli" host status) || fail "host status failed: $out"; }
# steady_status: `out` once the view has stopped moving (two reads half a second apart
# agree), since a loaded machine may still be easing the camera after a fixed wait.
steady_status() {
  local previous="" _
  for _ in $(seq 60); do
    status
    [ "$(field view)" = "$previous" ] && return 0
    previous=$(field view)
    sleep 0.5
  done
  fail "the view never came to rest: $out"
}
field() {
  python3 -c 'import json, sys; print(json.dumps(json.loads(sys.argv[1])[sys.argv[2]], separators=(",", ":")))' "$out" "$1"
}
# view_covers_board: every cell of `board` lies in `view`.
view_covers_board() {
  python3 -c '
import json, sys
s = json.loads(sys.argv[1])
b, v = s["board"], s["view"]
sys.exit(0 if v[0] <= b[0] and v[1] <= b[1] and v[2] >= b[2] and v[3] >= b[3] else 1)' "$out"
}
# view_width: columns of cells the view spans.
view_width() { python3 -c 'import json, sys; v = json.loads(sys.argv[1])["view"]; print(v[2] - v[0] + 1)' "$out"; }

# Pixels of the board's layer colours (cyan N silicon, magenta P, grey metal) in the
# middle of the window.
board_pixels() {
  local shot=$1
  count_where "$shot" $((win_x + win_w / 3)) $((win_y + win_h / 4)) $((win_w / 3)) $((win_h / 3)) \
    "($cyan) || ($magenta) || ($metal_grey)"
}

click_settings_item() {
  toolbox_on_screen settings
  click_at "$tool_sx" "$tool_sy"
  sleep 1
  toolbox_on_screen "settings-$1"
  click_at "$tool_sx" "$tool_sy"
}

drive() {
  local window=$1
  window_geometry "$window"
  loaded() { status && [ "$(field cells)" != 0 ]; }
  wait_for 60 loaded || fail "the board never opened: $out"
  steady_status
  echo "opened: $out"
  view_covers_board && fail "the start-up view already shows the whole board: $out"

  xdotool key --window "$window" Home
  steady_status
  echo "Home: $out"
  view_covers_board || fail "Home: the view does not cover the board: $out"
  local shot
  shot=$(screenshot overview)
  keep_shot "$shot" overview.png
  [ "$(board_pixels "$shot")" -gt 500 ] || fail "Home: the overview shows no board in $shot"
  local fitted_width
  fitted_width=$(view_width)

  # The wheel zooms back in, past the overview into the cells.
  xdotool mousemove $((win_x + win_w / 2)) $((win_y + win_h / 2))
  for _ in $(seq 16); do
    xdotool click 4
    sleep 0.1
  done
  steady_status
  echo "zoomed in: $out"
  [ "$(view_width)" -lt 120 ] || fail "the wheel did not zoom back in to the cells: $out"
  shot=$(screenshot cells)
  keep_shot "$shot" cells.png

  # "-" zooms out again, one level a press, and stops where the board fits.
  for _ in $(seq 30); do
    xdotool key --window "$window" minus
    sleep 0.1
  done
  steady_status
  echo "zoomed out: $out"
  view_covers_board || fail "zooming out did not reach the fit: $out"
  [ "$(view_width)" -le $((fitted_width + 2)) ] || fail "zooming out went past the fit: $out"

  # The settings menu: zoom in, then Fit board; the speed entry twice is 100x.
  for _ in $(seq 16); do
    xdotool click 4
    sleep 0.1
  done
  settle
  click_settings_item fit
  steady_status
  echo "Fit board: $out"
  view_covers_board || fail "Fit board: the view does not cover the board: $out"
  click_settings_item speed
  sleep 0.5
  toolbox_on_screen settings-speed
  click_at "$tool_sx" "$tool_sy"
  sleep 1
  shot=$(screenshot speed-menu)
  keep_shot "$shot" speed-menu.png
  status
  [ "$(field ticks_per_second)" = 2000 ] || fail "two presses of the speed entry: $out"
}

run_kelvari overview drive
echo "PASS"
