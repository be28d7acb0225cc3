# Shared by the end-to-end scripts, sourced after they set `kelvari`, `closer` and
# `project_cell`: skips without an X server to start, starts a private Xvfb, runs the
# program against it and inspects screenshots. Everything it creates lives under `work`
# and is removed on exit.
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1 || ! command -v import >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb, xdotool or ImageMagick is not installed (scripts/setup.sh installs them)"
  exit 77
fi

# In sanitizer builds: system libraries' process-lifetime caches are not our leaks. The
# caller's suppressions win; without any, the project's list applies, and quietly: the
# window test expects an empty standard error.
case "${LSAN_OPTIONS:-}" in
  *suppressions=*) ;;
  *) export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)/tests/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" ;;
esac
# The sanitizer's guess at where a run-time loaded library's thread-local block starts
# (libLLVM's, under the GL driver) reads garbage when the block happens to start a heap
# page, and the leak scan at exit crashes: the caller's choice wins, else no such guessing.
case "${ASAN_OPTIONS:-}" in
  *intercept_tls_get_addr=*) ;;
  *) export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvari-e2e-XXXXXX")
xvfb_pid=""
app_pid=""

cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$work"/run-*/logs/*.log "$work"/run-*/stderr; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

# Polls `command...` every 0.1 s for at most $1 seconds.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# Xvfb chooses a free display number itself and writes it to the descriptor it is given.
# -noreset: by default the server resets when its last client leaves, and a program
# started during that reset finds no display.
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 1600x900x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
display_ready() { grep -q '^[0-9][0-9]*$' "$work/display"; }
wait_for 20 display_ready || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
echo "Xvfb on display $DISPLAY"

# use_private_runtime_dir: the program's control socket goes in a runtime directory of
# this run's own, shared with no other instance.
use_private_runtime_dir() {
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}

log_has() { grep -qF -- "$2" "$1"; }

# run_kelvari NAME [DRIVE]: starts the program (with the arguments in the array
# `kelvari_args`, when set) with its own data and log directories, waits for its window and
# for the start-up to finish, runs DRIVE with the window, then closes the window. Sets
# `log_file`.
run_kelvari() {
  local name=$1
  local dir="$work/run-$name"
  mkdir -p "$dir/data" "$dir/logs"
  XDG_DATA_HOME="$dir/data" SIM_LOG_DIR="$dir/logs" "$kelvari" ${kelvari_args[@]+"${kelvari_args[@]}"} >"$dir/stdout" 2>"$dir/stderr" &
  app_pid=$!

  # One search at a time, repeated: a single `xdotool search --sync` gives up at once
  # when a window it is looking at goes away mid-search (the GL driver's short-lived
  # probe windows at start-up).
  local window=""
  window_found() {
    window=$(xdotool search --onlyvisible --name '^Kelvari$' 2>/dev/null | head -n 1)
    [ -n "$window" ] || ! kill -0 "$app_pid" 2>/dev/null
  }
  wait_for 20 window_found
  [ -n "$window" ] || fail "$name: no visible window titled Kelvari appeared; stderr: $(tail -n 5 "$dir/stderr")"

  local logs=("$dir"/logs/*.log)
  [ "${#logs[@]}" -eq 1 ] && [ -f "${logs[0]}" ] || fail "$name: expected exactly one log file, found: ${logs[*]}"
  log_file=${logs[0]}
  gpu_outcome() { log_has "$log_file" "gpu context ready" || log_has "$log_file" "gpu init failed: "; }
  wait_for 30 gpu_outcome || fail "$name: the GPU start-up outcome was never logged"
  log_has "$log_file" "gpu context ready" || fail "$name: no GPU context: $(grep 'gpu init failed' "$log_file")"

  [ -z "${2:-}" ] || "$2" "$window"

  "$closer" "$window" || fail "$name: could not send the close request"
  exited() { ! kill -0 "$app_pid" 2>/dev/null; }
  wait_for 20 exited || fail "$name: still running 20 s after the close request"
  wait "$app_pid"
  app_status=$?
  app_pid=""
  [ "$app_status" -eq 0 ] || fail "$name: exit status $app_status, expected 0"

  local after_logs=("$dir"/logs/*.log)
  [ "${#after_logs[@]}" -eq 1 ] || fail "$name: expected one log file after exit, found ${#after_logs[@]}"
}

expect_line() {
  log_has "$log_file" "$1" || fail "log line missing: $1"
}

# Colour checks on screenshots, through ImageMagick's text dump of a crop.
# pixels_in SHOT X Y W H: one "r g b" line per pixel of the crop.
pixels_in() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
    sed -n 's/^[0-9]*,[0-9]*: (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# count_where SHOT X Y W H AWK_CONDITION: how many pixels of the crop satisfy the condition
# on r, g and b.
count_where() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5 condition=$6
  pixels_in "$shot" "$x" "$y" "$w" "$h" | awk "{ r = \$1; g = \$2; b = \$3; if ($condition) n++ } END { print n + 0 }"
}
# Hues the board uses: N silicon is cyan, P silicon magenta, a live output port light orange.
cyan='r < 90 && g > 170 && b > 200'
magenta='r > 190 && g < 90 && b > 150'
live_output='r > 215 && g > 140 && g < 200 && b < 130'
dark_bluish='b > r && b < 110 && r < 80'
# Metal: a neutral grey, lighter than the board.
metal_grey='r > 80 && r < 200 && (r - g) < 20 && (g - r) < 20 && (r - b) < 25 && (b - r) < 25'

# window_geometry WINDOW: sets win_x, win_y, win_w, win_h.
window_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
}

# cell_on_screen CELL_X CELL_Y: sets cell_sx, cell_sy, the cell centre in screen pixels for
# the current window geometry and the start-up camera of the built-in board.
cell_on_screen() {
  local line
  line=$("$project_cell" "$win_w" "$win_h" "$1" "$2") || fail "project_cell failed"
  read -r _ _ cell_sx cell_sy <<<"$line"
  cell_sx=$((cell_sx + win_x))
  cell_sy=$((cell_sy + win_y))
}

# expect_near_cell SHOT CELL_X CELL_Y CONDITION WHAT: some pixel within 10 pixels of the
# cell centre has the colour (the screen effect bends the picture slightly).
expect_near_cell() {
  cell_on_screen "$2" "$3"
  local n
  n=$(count_where "$1" $((cell_sx - 10)) $((cell_sy - 10)) 21 21 "$4")
  [ "$n" -gt 0 ] || fail "$5: no such pixel near cell ($2, $3) at screen ($cell_sx, $cell_sy) in $1"
}


screenshot() {
  import -window root -display "$DISPLAY" "$work/$1.png" || fail "screenshot $1 failed"
  echo "$work/$1.png"
}

# keep_shot SHOT [NAME]: copies a screenshot into $KELVARI_E2E_KEEP_SHOTS, when set, to
# look at after the run.
keep_shot() {
  [ -z "${KELVARI_E2E_KEEP_SHOTS:-}" ] && return 0
  mkdir -p "$KELVARI_E2E_KEEP_SHOTS" && cp "$1" "$KELVARI_E2E_KEEP_SHOTS/${2:-$(basename "$1")}"
}

# Frames under a software rasteriser can take a few hundred milliseconds: give the window
# a couple of seconds after each change.
settle() { sleep 3; }

# Normalised JSON squeezed onto one line, so cell records can be matched as text. Needs
# `cli`, the kelvari-cli executable.
squeezed() { "$cli" normalize "$1" 2>/dev/null | tr -d ' \n'; }

# toolbox_on_screen NAME: sets tool_sx, tool_sy, the centre of a toolbox element. Needs
# `project_cell` and the window geometry.
toolbox_on_screen() {
  local line
  line=$("$project_cell" toolbox "$win_w" "$win_h" | grep "^$1 ") || fail "no toolbox element $1"
  read -r _ tool_sx tool_sy <<<"$line"
  tool_sx=$((tool_sx + win_x))
  tool_sy=$((tool_sy + win_y))
}

# A click with a pause between press and release, so the two arrive as separate events.
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.2
}

# Parks the pointer over an empty corner of the board, away from hover effects.
park_pointer() { xdotool mousemove $((win_x + 40)) $((win_y + 40)); }

# poll_shot NAME SECONDS CHECK...: screenshots until CHECK SHOT succeeds, at most SECONDS.
# Sets `shot` to the last screenshot.
poll_shot() {
  local name=$1 seconds=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  while :; do
    shot=$(screenshot "$name")
    "$@" "$shot" && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.3
  done
}

# row_matches CONDITION SHOT: the centre pixel of every cell of the row (row_y, from
# row_x0 to row_x1) has the colour.
row_matches() {
  local condition=$1 shot=$2 x px
  for ((x = row_x0; x <= row_x1; x++)); do
    cell_on_screen "$x" "$row_y"
    px=$(pixels_in "$shot" "$cell_sx" "$cell_sy" 1 1)
    echo "$px" | awk "{ r = \$1; g = \$2; b = \$3; exit !($condition) }" || return 1
  done
}
# A painted metal row (row_y, from row_x0 to row_x1) as normalised cell records, each
# joined to its neighbours in the row.
row_records() {
  local x connections
  for ((x = row_x0; x <= row_x1; x++)); do
    if [ "$x" -eq "$row_x0" ]; then connections='"east"'
    elif [ "$x" -eq "$row_x1" ]; then connections='"west"'
    else connections='"east","west"'; fi
    echo "{\"x\":$x,\"y\":$row_y,\"metal\":{\"connections\":[$connections]}}"
  done
}
# The autosave in `store` holds the painted row. Needs `cli`.
autosave_has_row() {
  local saved record
  saved=$(squeezed "$store/board-autosave.json")
  [ -n "$saved" ] || return 1
  while read -r record; do
    [[ $saved == *"$record"[,\]]* ]] || return 1
  done < <(row_records)
}
row_is_metal() { row_matches "$metal_grey" "$1"; }
row_is_empty() { row_matches "$dark_bluish" "$1"; }

# drag_cells CELL_X0 CELL_Y0 CELL_X1 CELL_Y1: a left-button drag from one cell centre to
# the other in six steps.
drag_cells() {
  cell_on_screen "$1" "$2"
  local sx=$cell_sx sy=$cell_sy step
  cell_on_screen "$3" "$4"
  xdotool mousemove "$sx" "$sy"
  sleep 0.2
  xdotool mousedown 1
  for step in 1 2 3 4 5 6; do
    sleep 0.1
    xdotool mousemove $((sx + (cell_sx - sx) * step / 6)) $((sy + (cell_sy - sy) * step / 6))
  done
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}

# store_has RECORD...: the autosave in "$store" holds every squeezed record.
store_has() {
  local saved
  saved=$(squeezed "$store/board-autosave.json")
  for record in "$@"; do [[ $saved == *"$record"* ]] || return 1; done
}
