#!/usr/bin/env bash
# The waveform strip in the real window: Shift+click on the built-in NAND's inputs A and
# B and its output OUT in Interact mode adds three rows above the toolbox; plain clicks
# then switch both inputs on, and the strip shows A stepping up and, three ticks later,
# OUT stepping down, the newest tick at the right. The probes file keeps the three
# probes: a second start on the same data shows the strip at once.
# Usage: kelvari_probes_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3

source "$(dirname "$0")/e2e_lib.sh"

# Wave colours at full strength: an input port's green, an output port's orange.
input_green='r < 70 && g > 150 && b > 40 && b < 140'
output_orange='r > 200 && g > 100 && g < 185 && b < 70'

# strip_on_screen PROBES: sets panel_* and wave_x0/x1 and wave_y0/y1 arrays (screen pixels).
strip_on_screen() {
  local kind i x0 y0 x1 y1
  wave_x0=() wave_y0=() wave_x1=() wave_y1=()
  while read -r kind i x0 y0 x1 y1; do
    if [ "$kind" = panel ]; then
      panel_x0=$((i + win_x)) panel_y0=$((x0 + win_y)) panel_x1=$((y0 + win_x)) panel_y1=$((x1 + win_y))
    else
      wave_x0[i]=$((x0 + win_x)) wave_y0[i]=$((y0 + win_y)) wave_x1[i]=$((x1 + win_x)) wave_y1[i]=$((y1 + win_y))
    fi
  done < <("$project_cell" strip "$win_w" "$win_h" "$1" || fail "project_cell strip failed")
}

# level_pixels SHOT ROW LEVEL FROM_RIGHT WIDTH CONDITION: pixels of the colour in the band
# of the row's wave where LEVEL (high or low) is drawn, over WIDTH pixels ending FROM_RIGHT
# pixels before the wave's right edge.
level_pixels() {
  local shot=$1 row=$2 level=$3 from_right=$4 width=$5 condition=$6
  local height=$((wave_y1[row] - wave_y0[row]))
  local inset=$((height / 5))
  local y
  if [ "$level" = high ]; then y=$((wave_y0[row] + inset)); else y=$((wave_y1[row] - inset)); fi
  count_where "$shot" $((wave_x1[row] - from_right - width)) $((y - 2)) "$width" 5 "$condition"
}

strip_drawn() {
  local dark
  dark=$(count_where "$1" "$panel_x0" "$panel_y0" $((panel_x1 - panel_x0)) $((panel_y1 - panel_y0)) 'r < 40 && g < 40 && b < 40')
  # Mostly the panel's near-black, and OUT's wave at its high level.
  [ "$dark" -gt $(((panel_x1 - panel_x0) * (panel_y1 - panel_y0) / 2)) ] &&
    [ "$(level_pixels "$1" 2 high 0 30 "$output_orange")" -gt 20 ]
}

# A on, OUT off: the newest ticks show A high and OUT low, and earlier ones OUT high.
strip_shows_the_switch() {
  local shot=$1
  [ "$(level_pixels "$shot" 0 high 0 20 "$input_green")" -gt 15 ] &&
    [ "$(level_pixels "$shot" 0 low 0 20 "$input_green")" -eq 0 ] &&
    [ "$(level_pixels "$shot" 1 high 0 20 "$input_green")" -gt 15 ] &&
    [ "$(level_pixels "$shot" 2 low 0 20 "$output_orange")" -gt 15 ] &&
    [ "$(level_pixels "$shot" 2 high 0 20 "$output_orange")" -eq 0 ] &&
    [ "$(level_pixels "$shot" 2 high 120 200 "$output_orange")" -gt 15 ]
}

shift_click_cell() {
  cell_on_screen "$1" "$2"
  xdotool mousemove "$cell_sx" "$cell_sy"
  sleep 0.2
  xdotool keydown shift
  sleep 0.1
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.1
  xdotool keyup shift
  sleep 0.2
}

probe_session() {
  local window=$1
  window_geometry "$window"
  park_pointer
  strip_on_screen 3
  poll_shot start 20 true
  strip_drawn "$shot" && fail "a strip is drawn before any port is probed"

  # Interact mode is where the program starts.
  shift_click_cell 0 2
  shift_click_cell 1 2
  shift_click_cell 7 0
  park_pointer
  poll_shot probed 15 strip_drawn || fail "no strip with three rows appeared after probing A, B and OUT"
  keep_shot "$shot" probes-probed.png
  echo "probing: ok"
  # Some ticks of both inputs low before they switch, so the step shows.
  sleep 4

  cell_on_screen 0 2
  click_at "$cell_sx" "$cell_sy"
  cell_on_screen 1 2
  click_at "$cell_sx" "$cell_sy"
  park_pointer
  poll_shot switched 20 strip_shows_the_switch || fail "the strip does not show A and B up and OUT down"
  keep_shot "$shot" probes-switched.png
  echo "strip after the switch: ok"

  saved_probes() { grep -q '"x": 7, "y": 0' "$store/probes.json" 2>/dev/null; }
  wait_for 10 saved_probes || fail "probes.json does not hold the probes: $(cat "$store/probes.json" 2>&1)"
  grep -qF '{"version": 1, "probes": [{"x": 0, "y": 2}, {"x": 1, "y": 2}, {"x": 7, "y": 0}]}' "$store/probes.json" ||
    fail "probes.json holds something else: $(cat "$store/probes.json")"
}

restart_session() {
  local window=$1
  window_geometry "$window"
  park_pointer
  strip_on_screen 3
  # The inputs stayed on (they are in the autosave): OUT is low from the start.
  restored() { strip_drawn "$1" || [ "$(level_pixels "$1" 2 low 0 30 "$output_orange")" -gt 20 ]; }
  poll_shot restarted 20 restored || fail "the restored probes show no strip"
  keep_shot "$shot" probes-restarted.png
  echo "restart: ok"
  # A close within a second of start-up, while the GPU thread may still load the fonts,
  # once crashed the sanitizer build's exit-time leak check: close as late as the other
  # window tests do.
  sleep 2
}

xdotool mousemove 0 0
store="$work/run-probes/data/kelvari"
run_kelvari probes probe_session
log_has "$log_file" "probes file ignored" && fail "the probes file was not read back cleanly"

# The same data directory for the second start.
mkdir -p "$work/run-restart"
cp -r "$work/run-probes/data" "$work/run-restart/data"
run_kelvari restart restart_session
log_has "$log_file" "probes file ignored" && fail "the probes file was refused at start"
echo "PASS"
