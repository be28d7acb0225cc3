#!/usr/bin/env bash
# Runs the surface test program on a private X server and checks a photograph of its
# window: the bright square in the middle of the scene, the board colour around it, and the
# vignette darkening the window's corners. Exit status 77 (skipped) without Xvfb or
# ImageMagick.
#
#   surface_e2e.sh PROGRAM WORK_DIR
set -u
program=$1
work=$2
for tool in Xvfb import convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool not installed"; exit 77; }
done
mkdir -p "$work"
rm -f "$work"/*

# Xvfb picks a free display number itself and writes it to the descriptor it is given.
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 640x480x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 1 200); do
  grep -q '^[0-9][0-9]*$' "$work/display" && break
  sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$work/display" || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
display=":$(cat "$work/display")"

# SDL's D-Bus connection lives until exit; in sanitizer builds that is no leak of ours.
# LeakSanitizer reads one suppressions file: the caller's (if any) plus that line.
inherited=$(printf '%s' "${LSAN_OPTIONS:-}" | sed -n 's/\(^\|.*:\)suppressions=\([^:]*\).*/\2/p')
{ [ -n "$inherited" ] && [ -f "$inherited" ] && cat "$inherited"; printf 'leak:libdbus-1.so\n'; } >"$work/lsan.supp"
DISPLAY="$display" LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp" \
  "$program" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
for _ in $(seq 1 600); do
  grep -q '^presented' "$work/program.out" && break
  if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid"
    status=$?
    cat "$work/program.err"
    [ "$status" -eq 77 ] && exit 77
    echo "the program ended (status $status) before presenting"
    exit 1
  fi
  sleep 0.1
done
grep -q '^presented' "$work/program.out" || { cat "$work/program.err"; echo "nothing presented"; exit 1; }
cat "$work/program.out"

sleep 0.5
import -window root -display "$display" "$work/screen.png" || { echo "screenshot failed"; exit 1; }
channel() {  # channel X Y r|g|b -> 0..255
  convert "$work/screen.png" -format "%[fx:int(255*p{$1,$2}.$3+0.5)]" info:
}
failures=0
check() {  # check DESCRIPTION CONDITION
  if [ "$2" -eq 1 ]; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# Even pixel rows only: odd rows sit in a scanline's trough.
centre_r=$(channel 160 120 r); centre_g=$(channel 160 120 g); centre_b=$(channel 160 120 b)
board_g=$(channel 60 120 g); board_b=$(channel 60 120 b)
corner_g=$(channel 3 236 g)
echo "centre rgb=($centre_r,$centre_g,$centre_b) board g,b=($board_g,$board_b) corner g=$corner_g"
check "the middle shows the bright cyan square" $(( centre_g > 150 && centre_b > 150 && centre_r < 100 ))
check "the board colour surrounds it" $(( board_g > 30 && board_g < 90 && board_b > board_g ))
check "the vignette darkens the corner" $(( corner_g + 3 < board_g ))

wait "$program_pid"
status=$?
program_pid=""
[ "$status" -eq 0 ] || { cat "$work/program.err"; echo "program status $status"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
