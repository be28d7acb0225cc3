#!/usr/bin/env bash
# The Debian package as cpack builds it from this build: its control fields (the
# dependencies dpkg-shlibdeps found, none for the private WebGPU library), its files
# unpacked with dpkg-deb -x and the packaged kelvari-cli run from them, and lintian with
# no errors.
# Usage: debian_package_test.sh BUILD_DIR WORK_DIR VERSION
set -uo pipefail
build=$1
work=$2
version=$3
source "$(dirname "$0")/install_lib.sh"

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb="$work/out/kelvari_${version}_amd64.deb"
[ -f "$deb" ] || fail "no package at $deb: $(ls "$work/out")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kelvari ] && [ "$(field Version)" = "$version" ] || fail "package $(field Package) $(field Version)"
depends=$(field Depends)
depends_names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for library in libc6 libsdl2-2.0-0 librsvg2-2 libdbus-1-3 libstdc++6 libegl1; do
  grep -qxF "$library" <<<"$depends_names" || fail "Depends lacks $library: $depends"
done
grep -q webgpu <<<"$depends" && fail "Depends names the private library: $depends"

dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
[ -f "$work/root/usr/lib/kelvari/libwebgpu_wrapper.so" ] || fail "the package lacks usr/lib/kelvari/libwebgpu_wrapper.so"
[ -z "$(find "$work/root/usr/lib" -maxdepth 1 -type f)" ] || fail "files in usr/lib itself"
"$work/root/usr/bin/kelvari-cli" default-board >"$work/board.json" || fail "the packaged kelvari-cli default-board"
[ "$("$work/root/usr/bin/kelvari-cli" normalize "$work/board.json")" = "$(cat "$work/board.json")" ] ||
  fail "the packaged kelvari-cli does not read back its own board"
[ "$(env -u DISPLAY "$work/root/usr/bin/kelvari" --version)" = "kelvari $version" ] || fail "the packaged kelvari --version"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
status=$?
cat "$work/lintian.log"
[ "$status" -eq 0 ] || fail "lintian reports errors"
echo "PASS"
