#!/usr/bin/env bash
# The pan cursors on a private X server, read back from the server itself (XFixes): over
# the board, holding Space turns the pointer into a 24-pixel open hand whose hot spot is
# on dark ink inside a light outline; pressing the left button to pan turns it into a
# different hand, releasing gives the open hand back, and letting go of Space ends it.
# The pointer images are kept as PNG files in OUT_DIR for a person to look at.
# Usage: kelvari_cursor_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL X11_CURSOR_IMAGE OUT_DIR
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cursor_image=$4
out_dir=$5

source "$(dirname "$0")/e2e_lib.sh"

mkdir -p "$out_dir"

# cursor_now NAME: reads the pointer image, keeps it as NAME.pam and sets cur_w, cur_h,
# cur_hot_alpha, cur_hot_luma (the pixel under the hot spot), cur_dark, cur_light (opaque
# dark and light pixels) and cur_sum (a digest of the image).
cursor_now() {
  local line
  line=$("$cursor_image" "$work/$1.pam") || fail "cannot read the pointer image"
  read -r cur_w cur_h _ _ cur_hot_alpha cur_hot_luma cur_dark cur_light _ <<<"$line"
  cur_sum=$(md5sum <"$work/$1.pam")
  cur_line=$line
}

# A hand of ours at density 1: 24 x 24, the hot spot on opaque dark ink, a light outline.
is_hand() {
  [ "$cur_w" -eq 24 ] && [ "$cur_h" -eq 24 ] && [ "$cur_hot_alpha" -ge 250 ] && [ "$cur_hot_luma" -lt 64 ] &&
    [ "$cur_dark" -gt 60 ] && [ "$cur_light" -gt 24 ]
}

# poll_cursor NAME SECONDS CHECK: reads the pointer image until CHECK succeeds.
poll_cursor() {
  local name=$1 seconds=$2 check=$3
  local deadline=$((SECONDS + seconds))
  while :; do
    cursor_now "$name"
    "$check" && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

open_hand() { is_hand && [ "$cur_sum" = "$grab_sum" ]; }
first_hand() { is_hand; }
other_hand() { is_hand && [ "$cur_sum" != "$grab_sum" ]; }
no_hand() { [ "$cur_sum" != "$grab_sum" ] && [ "$cur_sum" != "$grabbing_sum" ]; }

keep_png() { convert "$work/$1.pam" "$out_dir/$1.png" || fail "could not convert $1.pam"; }

cursor_session() {
  local window=$1
  window_geometry "$window"
  # An empty cell above the built-in board, away from the toolbox.
  cell_on_screen 1 6
  xdotool mousemove "$cell_sx" "$cell_sy"
  settle
  cursor_now board
  keep_png board
  local board_sum=$cur_sum
  grab_sum=none
  grabbing_sum=none

  xdotool windowfocus --sync "$window" || fail "could not focus the program's window"
  xdotool keydown space
  poll_cursor grab 10 first_hand || fail "holding Space did not show the open hand: $cur_line"
  grab_sum=$cur_sum
  [ "$grab_sum" != "$board_sum" ] || fail "the open hand is the board's pointer"
  keep_png grab

  xdotool mousedown 1
  sleep 0.1
  xdotool mousemove $((cell_sx + 30)) $((cell_sy + 20))
  poll_cursor grabbing 10 other_hand || fail "panning with Space held did not show the closed hand: $cur_line"
  grabbing_sum=$cur_sum
  keep_png grabbing

  xdotool mouseup 1
  poll_cursor released 10 open_hand || fail "releasing the button did not bring the open hand back: $cur_line"
  xdotool keyup space
  xdotool mousemove "$cell_sx" "$cell_sy"
  poll_cursor after 10 no_hand || fail "letting go of Space kept a hand: $cur_line"
  echo "pointer images kept in $out_dir"
}

run_kelvari cursor cursor_session
echo "PASS: Space shows the open hand, a pan the closed hand, and both end with their gesture"
