#!/usr/bin/env bash
# Export JSON and Import JSON through the real file dialog on a private X server: with no
# session bus the program falls back to zenity, which is typed into with xdotool as a
# user would. The exported file must hold the board on screen; after a metal stroke
# changes the board, importing that file must bring the exported board back on screen
# and into the autosave store.
# Usage: kelvari_board_io_e2e.sh KELVARI X11_CLOSE_WINDOW PROJECT_CELL KELVARI_CLI
set -uo pipefail

kelvari=$1
closer=$2
project_cell=$3
cli=$4

if ! command -v zenity >/dev/null 2>&1; then
  echo "SKIPPED: zenity is not installed (scripts/setup.sh installs it)"
  exit 77
fi

source "$(dirname "$0")/e2e_lib.sh"

keep_shots() { [ -z "${KELVARI_E2E_KEEP_SHOTS:-}" ] || cp "$work"/*.png "$KELVARI_E2E_KEEP_SHOTS"/ 2>/dev/null; }
# Screenshots are kept on failure too.
eval "original_$(declare -f fail)"
fail() {
  keep_shots
  original_fail "$@"
}

# No portal: the program must use zenity. No accessibility bus either, and zenity's
# recent-files list goes to a private home.
unset DBUS_SESSION_BUS_ADDRESS
export NO_AT_BRIDGE=1
export HOME="$work/home"
mkdir -p "$HOME"

row_y=4
row_x0=1
row_x1=5
# A directory name with a space: the chosen path must reach the program unchanged.
export_dir="$work/exported boards"
export_file="$export_dir/kelvari board.json"

output_live() {
  cell_on_screen 7 0
  [ "$(count_where "$1" $((cell_sx - 20)) $((cell_sy - 20)) 41 41 "$live_output")" -gt 20 ]
}
imported_board_shown() { row_is_empty "$1" && output_live "$1"; }

autosave_is_default() { [ "$(squeezed "$store/board-autosave.json")" = "$default_board" ]; }
autosave_differs() {
  local saved
  saved=$(squeezed "$store/board-autosave.json")
  [ -n "$saved" ] && [ "$saved" != "$default_board" ]
}
export_written() { [ -f "$export_file" ]; }

# settings_item NAME: opens the settings menu and clicks one of its items.
settings_item() {
  toolbox_on_screen settings
  click_at "$tool_sx" "$tool_sy"
  sleep 0.5
  toolbox_on_screen "$1"
  click_at "$tool_sx" "$tool_sy"
  park_pointer
}

# wait_dialog: sets `dialog` to the visible zenity window and gives it the keyboard.
wait_dialog() {
  dialog=""
  dialog_found() {
    dialog=$(xdotool search --onlyvisible --class zenity 2>/dev/null | head -n 1)
    [ -n "$dialog" ]
  }
  wait_for 30 dialog_found || fail "no zenity dialog appeared"
  # No window manager runs: the focus is set directly.
  sleep 1
  xdotool windowfocus --sync "$dialog" || fail "could not focus the dialog"
  sleep 0.5
}
dialog_gone() { ! xdotool search --onlyvisible --class zenity >/dev/null 2>&1; }
# Without a window manager nothing gives the keyboard back when the dialog closes.
refocus() { xdotool windowfocus --sync "$1" || fail "could not focus the program's window"; }

session() {
  local window=$1
  window_geometry "$window"
  park_pointer
  poll_shot start 20 output_live || fail "the built-in board was never drawn with its output live"

  # 1. Export JSON: the save dialog suggests a name; a full path typed over it is used.
  mkdir -p "$export_dir"
  settings_item settings-export
  wait_dialog
  screenshot save-dialog >/dev/null
  xdotool key ctrl+a
  xdotool type --delay 30 "$export_file"
  sleep 0.3
  screenshot save-dialog-typed >/dev/null
  xdotool key Return
  wait_for 20 export_written || fail "the export was not written to $export_file"
  wait_for 10 dialog_gone || fail "the save dialog is still open"
  refocus "$window"
  [ "$(squeezed "$export_file")" = "$default_board" ] || fail "the exported file is not the board: $(cat "$export_file")"
  [ ! -e "$export_file.tmp" ] || fail "the export left its temporary file behind"
  echo "export: ok"

  # 2. Change the board: a metal stroke across empty cells, saved by autosave.
  xdotool key --window "$window" 2
  xdotool key --window "$window" 1
  sleep 0.3
  cell_on_screen "$row_x0" "$row_y"
  local start_x=$cell_sx end_x y=$cell_sy step
  cell_on_screen "$row_x1" "$row_y"
  end_x=$cell_sx
  xdotool mousemove "$start_x" "$y"
  sleep 0.2
  xdotool mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    sleep 0.1
    xdotool mousemove $((start_x + (end_x - start_x) * step / 8)) "$y"
  done
  sleep 0.2
  xdotool mouseup 1
  park_pointer
  poll_shot painted 15 row_is_metal || fail "the painted row is not drawn"
  wait_for 20 autosave_differs || fail "the autosave did not take the painted row"
  echo "edit: ok"

  # 3. Import JSON: typing "/" in the open dialog opens its location field.
  settings_item settings-import
  wait_dialog
  screenshot open-dialog >/dev/null
  xdotool key slash
  sleep 0.5
  xdotool type --delay 30 "${export_file#/}"
  sleep 0.5
  screenshot open-dialog-typed >/dev/null
  xdotool key Return
  wait_for 10 dialog_gone || fail "the open dialog is still open"
  refocus "$window"
  poll_shot imported 15 imported_board_shown || fail "the exported board is not back on screen"
  wait_for 20 autosave_is_default || fail "the autosave does not hold the imported board"
  echo "import: ok"

  keep_shots
}

xdotool mousemove 0 0
store="$work/run-board-io/data/kelvari"
default_board=$("$cli" default-board | tr -d ' \n')
[ -n "$default_board" ] || fail "kelvari-cli default-board printed nothing"
run_kelvari board-io session
log_has "$log_file" "application exited with error" && fail "the loop reported an error"
log_has "$log_file" "board import failed" && fail "the import failed: $(grep 'board import failed' "$log_file")"
log_has "$log_file" "board export failed" && fail "the export failed: $(grep 'board export failed' "$log_file")"
log_has "$log_file" "no file dialog is available" && fail "no file dialog was found"
echo "PASS"
