#!/usr/bin/env bash
# An installation into a temporary prefix: the files where the GNU directories put them,
# the WebGPU library only in the private lib/kelvari that the run path names, and the
# installed programs working from there (also after the whole tree is moved), with the
# installed course.
# Usage: installed_tree_test.sh BUILD_DIR WORK_DIR COURSE_JSON VERSION
set -uo pipefail
build=$1
work=$2
course_json=$3
version=$4
source "$(dirname "$0")/install_lib.sh"

install_into "$work/prefix"
cd "$work/prefix" || fail "no prefix"

for file in bin/kelvari bin/kelvari-cli lib/kelvari/libwebgpu_wrapper.so share/kelvari/lessons/course.json \
  share/man/man1/kelvari.1.gz share/man/man1/kelvari-cli.1.gz share/mime/packages/org.kelvari.Kelvari.xml \
  share/applications/org.kelvari.Kelvari.desktop share/metainfo/org.kelvari.Kelvari.metainfo.xml \
  share/icons/hicolor/scalable/apps/org.kelvari.Kelvari.svg share/doc/kelvari/copyright; do
  [ -f "$file" ] || fail "not installed: $file"
done
[ -x bin/kelvari ] && [ -x bin/kelvari-cli ] || fail "the programs are not executable"
[ ! -x lib/kelvari/libwebgpu_wrapper.so ] || fail "the library is executable"
# Nothing in the system library directory, and nothing of the build's test helpers.
stray=$(find lib -mindepth 1 -not -path 'lib/kelvari' -not -path 'lib/kelvari/libwebgpu_wrapper.so')
[ -z "$stray" ] || fail "unexpected files under lib/: $stray"
[ "$(ls bin)" = "$(printf 'kelvari\nkelvari-cli')" ] || fail "bin/ holds: $(ls bin | tr '\n' ' ')"

runpath=$(readelf -d bin/kelvari | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN/../lib/kelvari' ] || fail "kelvari's RUNPATH is '$runpath'"
readelf -d bin/kelvari | grep -q '(RPATH)' && fail "kelvari has an RPATH besides its RUNPATH"

# Every PNG size of the hicolor theme, square, rendered at build time.
for png in share/icons/hicolor/*x*/apps/org.kelvari.Kelvari.png; do
  size=${png#share/icons/hicolor/}
  size=${size%%/*}
  [ "$(identify -format '%wx%h' "$png")" = "$size" ] || fail "$png is $(identify -format '%wx%h' "$png")"
done
[ "$(ls -d share/icons/hicolor/*x* | wc -l)" -ge 6 ] || fail "too few icon sizes: $(ls share/icons/hicolor)"

# The course as installed: every lesson of course.json, not the build's test files.
for name in $(sed 's/.*\[//; s/\].*//; s/[",]/ /g' "$course_json"); do
  [ -f "share/kelvari/lessons/$name/lesson.txt" ] || fail "lesson $name is not installed"
done
[ -z "$(find share/kelvari/lessons -name 'CMakeLists.txt' -o -name '*.cmake')" ] || fail "build files in the course"

# run_installed PREFIX: the installed programs, found nowhere but in PREFIX.
run_installed() {
  local prefix=$1
  local board="$work/board.json"
  env -u LD_LIBRARY_PATH "$prefix/bin/kelvari-cli" default-board >"$board" || fail "$prefix: kelvari-cli default-board"
  grep -q '"version": 1' "$board" || fail "$prefix: default-board printed: $(head -c 200 "$board")"
  local records
  records=$(env -u LD_LIBRARY_PATH "$prefix/bin/kelvari-cli" simulate "$board" --ticks 3) ||
    fail "$prefix: kelvari-cli simulate"
  [ "$(printf '%s\n' "$records" | grep -c '^tick ')" -eq 4 ] || fail "$prefix: simulate printed: $records"
  [ "$(env -u LD_LIBRARY_PATH -u DISPLAY "$prefix/bin/kelvari" --version)" = "kelvari $version" ] ||
    fail "$prefix: kelvari --version"
  local lessons
  lessons=$(env -u LD_LIBRARY_PATH -u DISPLAY "$prefix/bin/kelvari" --list-lessons) || fail "$prefix: --list-lessons"
  [ "$(printf '%s\n' "$lessons" | awk '{print $1}' | tr '\n' ' ')" = "$(sed 's/.*\[//; s/\].*//; s/[",]/ /g' "$course_json" | xargs) " ] ||
    fail "$prefix: --list-lessons printed: $lessons"
  # The loader takes the WebGPU library from the private directory of this prefix.
  local loaded
  loaded=$(ldd "$prefix/bin/kelvari" | sed -n 's/^[[:space:]]*libwebgpu_wrapper.so => \(.*\) (0x.*/\1/p')
  [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$prefix/lib/kelvari/libwebgpu_wrapper.so")" ] ||
    fail "$prefix: kelvari loads the WebGPU library from '$loaded'"
}
run_installed "$work/prefix"
mv "$work/prefix" "$work/moved"
run_installed "$work/moved"
echo "PASS"
