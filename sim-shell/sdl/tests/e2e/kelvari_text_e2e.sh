#!/usr/bin/env bash
# The heads-up text of the real program on a private X server: the toolbox icons, the
# camera coordinate label in the top-left corner, a tooltip after the pointer rests on a
# tool, the settings menu's three labels, and the portrait notice once the window is
# taller than wide. Each is checked by counting light text pixels where it must be.
# Usage: kelvari_text_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3

source "$(dirname "$0")/e2e_lib.sh"

# Glyph texels: the icons are white, the text (232, 237, 242); the board and the buttons
# underneath never come this close to white.
light='r > 200 && g > 200 && b > 200'
white='r > 225 && g > 225 && b > 225'

park_pointer_mid_board() { xdotool mousemove $((win_x + win_w / 2)) $((win_y + win_h / 3)); }

# light_around SHOT NAME HALF_W HALF_H: light pixels in a box around a toolbox element.
light_around() {
  toolbox_on_screen "$2"
  count_where "$1" $((tool_sx - $3)) $((tool_sy - $4)) $((2 * $3 + 1)) $((2 * $4 + 1)) "$light"
}

# The slot icons: every glyph slot shows white texels at its centre.
icons_drawn() {
  local slot n
  for slot in mode settings tool-metal tool-silicon-n tool-silicon-p tool-via pause run-stop; do
    toolbox_on_screen "$slot"
    n=$(count_where "$1" $((tool_sx - 16)) $((tool_sy - 16)) 33 33 "$white")
    [ "$n" -gt 12 ] || return 1
  done
}

# The coordinate label ("0E 0N" at start-up) near the top-left corner, and nothing like it
# in the same box at the top-right corner.
coordinate_label_drawn() {
  local left right
  left=$(count_where "$1" "$win_x" "$win_y" 160 70 'r > 140 && g > 140 && b > 140')
  right=$(count_where "$1" $((win_x + win_w - 160)) "$win_y" 160 70 'r > 140 && g > 140 && b > 140')
  echo "coordinate label: $left light pixels top-left, $right top-right"
  [ "$left" -gt 40 ] && [ "$right" -lt 5 ]
}

# The band above the bar where the tooltip is centred.
tooltip_band_light() {
  toolbox_on_screen tool-metal
  local bar_y=$tool_sy
  count_where "$1" $((win_x + win_w / 2 - 350)) $((bar_y - 150)) 700 110 "$light"
}
tooltip_shown() { [ "$(tooltip_band_light "$1")" -gt $((tooltip_before + 60)) ]; }

settings_labels_drawn() {
  local item n
  for item in settings-import settings-export settings-reset; do
    n=$(light_around "$1" "$item" 60 12)
    [ "$n" -gt 30 ] || return 1
  done
}

# The portrait notice: light text across the middle of the window, where the board had
# none before, and no toolbox icons at the bottom any more.
portrait_notice_drawn() {
  window_geometry "$window_id"
  [ "$win_h" -gt "$win_w" ] || return 1
  local notice bottom
  notice=$(count_where "$1" "$win_x" $((win_y + win_h / 2 - 80)) "$win_w" 160 "$light")
  bottom=$(count_where "$1" "$win_x" $((win_y + win_h - 120)) "$win_w" 120 "$white")
  echo "portrait: $notice light pixels in the middle, $bottom white pixels at the bottom"
  [ "$notice" -gt 150 ] && [ "$bottom" -lt 10 ]
}

text_session() {
  window_id=$1
  window_geometry "$window_id"
  park_pointer_mid_board
  poll_shot start 30 icons_drawn || fail "the toolbox icons were never drawn"
  poll_shot coordinate 10 coordinate_label_drawn || fail "no coordinate label in the top-left corner"
  echo "toolbox icons and coordinate label: ok"

  tooltip_before=$(tooltip_band_light "$shot")
  toolbox_on_screen tool-metal
  xdotool mousemove $((tool_sx - 3)) "$tool_sy"
  sleep 0.1
  xdotool mousemove "$tool_sx" "$tool_sy"
  sleep 0.6
  poll_shot tooltip 15 tooltip_shown || fail "no tooltip above the bar after resting on the Metal tool ($tooltip_before light pixels before)"
  echo "tooltip: ok ($tooltip_before light pixels before, $(tooltip_band_light "$shot") after)"

  park_pointer_mid_board
  toolbox_on_screen settings
  click_at "$tool_sx" "$tool_sy"
  park_pointer_mid_board
  poll_shot settings-open 15 settings_labels_drawn || fail "the settings menu's labels are not drawn"
  echo "settings labels: ok"
  xdotool key --window "$window_id" Escape
  sleep 1

  # Kept inside the 1600 x 900 screen so that the whole window is photographed.
  xdotool windowmove "$window_id" 0 0
  xdotool windowsize "$window_id" 500 800
  poll_shot portrait 20 portrait_notice_drawn || fail "no portrait notice in a window taller than wide"
  echo "portrait notice: ok"

  [ -z "${KELVARI_E2E_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$KELVARI_E2E_KEEP_SHOTS"/
}

xdotool mousemove 0 0
run_kelvari text text_session
log_has "$log_file" "application exited with error" && fail "the loop reported an error"
echo "PASS"
