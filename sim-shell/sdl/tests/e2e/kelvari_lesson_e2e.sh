#!/usr/bin/env bash
# A lesson of the shipped course in the real program on a private X server, taken as a
# newcomer takes it: `kelvari --lesson wires` opens with the lesson panel, Continue moves
# it on, the tool it talks about glows in the toolbox, clicking that tool and painting the
# wire it asks for advance it, and all the while the user's own autosave stays untouched;
# `kelvari-cli host restore` then puts the user's board back on screen.
# Usage: kelvari_lesson_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI LESSONS
# Set KELVARI_E2E_KEEP_SHOTS to a directory to keep the screenshots.
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4
lessons=$5

source "$(dirname "$0")/e2e_lib.sh"

use_private_runtime_dir
kelvari_args=(--lesson wires)

# The user's own board, saved by an earlier session: the built-in gate.
store="$work/run-lesson/data/kelvari"
mkdir -p "$store"
"$cli" default-board >"$store/board-autosave.json" || fail "kelvari-cli default-board failed"
cp "$store/board-autosave.json" "$work/users-board.json"

# The lesson board's cells on screen: the camera frames the lesson's board.
lesson_cell_on_screen() {
  local line
  line=$("$project_cell" --board "$lessons/wires/board.json" "$win_w" "$win_h" "$1" "$2") || fail "project_cell failed"
  read -r _ _ cell_sx cell_sy <<<"$line"
  cell_sx=$((cell_sx + win_x))
  cell_sy=$((cell_sy + win_y))
}

# The Continue button's blue, and the light blue a highlighted toolbox button glows in.
continue_blue='r > 40 && r < 60 && g > 66 && g < 86 && b > 130 && b < 152'
highlight_glow='b > r + 40 && b > 180'
# The panel's dark slate, over the top of the board.
panel_slate='r < 30 && g < 36 && b > 28 && b < 48 && b > r + 8'

# continue_button SHOT: sets button_x, button_y to the centre of the Continue button in
# the top half of the window; fails when there is none.
continue_button() {
  local centre
  centre=$(convert "$1" -crop "${win_w}x$((win_h / 2))+$win_x+$win_y" +repage -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' |
    awk "{ r = \$3; g = \$4; b = \$5; if ($continue_blue) { n++; sx += \$1; sy += \$2 } }
         END { if (n > 400) printf \"%d %d\n\", sx / n, sy / n; else exit 1 }") || return 1
  read -r button_x button_y <<<"$centre"
  button_x=$((button_x + win_x))
  button_y=$((button_y + win_y))
}
has_continue() { continue_button "$1"; }
panel_shown() { [ "$(count_where "$1" $((win_x + win_w / 2 - 300)) $((win_y + 14)) 600 40 "$panel_slate")" -gt 5000 ]; }
metal_glows() {
  toolbox_on_screen tool-metal
  [ "$(count_where "$1" $((tool_sx - 40)) $((tool_sy - 40)) 81 81 "$highlight_glow")" -gt 500 ]
}

# prompt_logged SERIAL: the lesson logged its prompt number SERIAL.
prompt_logged() { grep -q "lesson prompt prompt=[a-z]* serial=$1 " "$log_file"; }
prompt_text_logged() { grep -qF "serial=$1 text=$2" "$log_file"; }

# press_continue SERIAL: clicks the Continue button on screen and waits for the prompt
# after it.
press_continue() {
  poll_shot "continue-$1" 20 has_continue || fail "no Continue button on screen before prompt $1"
  click_at "$button_x" "$button_y"
  park_pointer
  wait_for 15 prompt_logged "$1" || fail "the lesson did not move on to prompt $1 after Continue"
}

users_board_untouched() {
  cmp -s "$store/board-autosave.json" "$work/users-board.json" || fail "the user's autosave changed during the lesson"
  [ ! -e "$store/board-autosave.json.bak" ] || fail "the lesson wrote an autosave backup"
}

# The user's board on screen: the built-in gate's output port (7, 0) lit.
output_live() {
  cell_on_screen 7 0
  [ "$(count_where "$1" $((cell_sx - 20)) $((cell_sy - 20)) 41 41 "$live_output")" -gt 20 ]
}

take_lesson() {
  window_geometry "$1"
  park_pointer
  wait_for 20 prompt_text_logged 1 "Welcome to Kelvari!" || fail "the lesson's first line was never shown"
  poll_shot lesson-start 20 panel_shown || fail "no lesson panel across the top of the window"
  has_continue "$shot" || fail "the first line has no Continue button on screen"
  keep_shot "$shot"
  echo "panel: ok"

  press_continue 2
  press_continue 3
  prompt_text_logged 3 "Pick the Metal tool" || fail "prompt 3 is not the wait for the Metal tool"
  poll_shot lesson-highlight 20 metal_glows || fail "the Metal tool does not glow while the lesson asks for it"
  panel_shown "$shot" || fail "no panel while the lesson waits"
  keep_shot "$shot"
  echo "highlighted tool: ok"

  toolbox_on_screen tool-metal
  click_at "$tool_sx" "$tool_sy"
  park_pointer
  wait_for 15 prompt_logged 4 || fail "clicking the Metal tool did not move the lesson on"
  press_continue 5
  press_continue 6
  prompt_text_logged 6 "Drag a metal wire" || fail "prompt 6 is not the wait for the wire"

  # The wire the lesson asks for: from VCC (-4, 1) to the lamp L1 (4, 1).
  lesson_cell_on_screen -4 1
  local start_x=$cell_sx y=$cell_sy end_x step
  lesson_cell_on_screen 4 1
  end_x=$cell_sx
  xdotool mousemove "$start_x" "$y"
  sleep 0.2
  xdotool mousedown 1
  for step in 1 2 3 4 5 6 7 8 9 10 11 12; do
    sleep 0.1
    xdotool mousemove $((start_x + (end_x - start_x) * step / 12)) "$y"
  done
  sleep 0.2
  xdotool mouseup 1
  park_pointer
  lesson_advanced() { grep -q "text=L1 is lit" "$log_file"; }
  wait_for 20 lesson_advanced || fail "the painted wire did not move the lesson on"
  poll_shot lesson-advanced 20 has_continue || fail "no Continue button after the wire was painted"
  keep_shot "$shot"
  echo "painted wire advances the lesson: ok"

  users_board_untouched
  echo "user's autosave untouched: ok"

  local answer
  answer=$("$cli" host restore 2>&1) || fail "kelvari-cli host restore failed: $answer"
  [ "$answer" = ok ] || fail "kelvari-cli host restore answered '$answer'"
  poll_shot restored 20 output_live || fail "the user's board is not back on screen after host restore"
  keep_shot "$shot"
  users_board_untouched
  echo "host restore: ok"
}

run_kelvari lesson take_lesson
expect_line " INFO sim_shell::runtime::app: lesson started cells=3 script=yes"
expect_line " INFO sim_shell::control: control request accepted request=restore"
echo "PASS"
