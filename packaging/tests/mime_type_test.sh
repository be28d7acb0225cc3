#!/usr/bin/env bash
# The board file type as a file manager sees it: the installed MIME package, built into a
# private MIME database next to the system's base definitions with update-mime-database,
# and files classified by GIO (what GNOME's file manager asks). A board as Export and
# kelvari-cli write it is Kelvari's type, whatever its name; other JSON stays JSON.
# Usage: mime_type_test.sh BUILD_DIR WORK_DIR KELVARI_CLI
set -uo pipefail
build=$1
work=$2
cli=$3
source "$(dirname "$0")/install_lib.sh"

install_into "$work/prefix"
data="$work/data"
mkdir -p "$data/mime/packages" "$work/home" "$work/files"
cp /usr/share/mime/packages/freedesktop.org.xml "$work/prefix/share/mime/packages/org.kelvari.Kelvari.xml" \
  "$data/mime/packages/" || fail "cannot copy the MIME packages"
update-mime-database "$data/mime" >"$work/update.log" 2>&1 || fail "update-mime-database: $(cat "$work/update.log")"

# content_type FILE: GIO's verdict with only the private database in view.
content_type() {
  XDG_DATA_HOME="$work/home" XDG_DATA_DIRS="$data" gio info --attributes=standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p'
}
expect_type() {
  local got
  got=$(content_type "$work/files/$1")
  [ "$got" = "$2" ] || fail "$1: classified as '$got', expected $2"
  echo "$1: $got"
}

"$cli" default-board >"$work/files/board.json" || fail "kelvari-cli default-board"
cp "$work/files/board.json" "$work/files/exported board"
echo '{"version": 1, "cells": []}' >"$work/files/empty-board.json"
echo '{"version":1,"cells":[]}' >"$work/files/compact-board.json"
echo '{"name": "kelvari", "version": 1}' >"$work/files/plain.json"
echo '{"cells": [], "version": 1}' >"$work/files/keys-swapped.json"

expect_type board.json application/x-kelvari-board
expect_type "exported board" application/x-kelvari-board
expect_type empty-board.json application/x-kelvari-board
expect_type compact-board.json application/x-kelvari-board
expect_type plain.json application/json
expect_type keys-swapped.json application/json

# And the type is JSON's own kind, so whatever opens JSON still offers to.
grep -q '<sub-class-of type="application/json"/>' "$data/mime/application/x-kelvari-board.xml" ||
  fail "the type is not a sub-class of application/json"
echo "PASS"
