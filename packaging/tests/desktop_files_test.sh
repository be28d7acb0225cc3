#!/usr/bin/env bash
# The installed desktop files as the desktop's own tools check them: the desktop entry
# (desktop-file-validate, with no hint either), the AppStream metainfo (appstreamcli,
# offline), both naming what is installed; and the man pages, which cover every
# option, command and environment variable of the programs and the README.
# Usage: desktop_files_test.sh BUILD_DIR WORK_DIR README VERSION FIRST_LESSON
set -uo pipefail
build=$1
work=$2
readme=$3
version=$4
first_lesson=$5
source "$(dirname "$0")/install_lib.sh"

install_into "$work/prefix"
prefix="$work/prefix"
id=org.kelvari.Kelvari
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"

report=$(desktop-file-validate "$desktop" 2>&1)
[ $? -eq 0 ] && [ -z "$report" ] || fail "desktop-file-validate: $report"
# entry KEY GROUP: the value of KEY in the desktop entry's GROUP.
entry() {
  awk -v key="$1" -v group="[$2]" '/^\[/ { in_group = ($0 == group) } in_group && index($0, key "=") == 1 {
    print substr($0, length(key) + 2) }' "$desktop"
}
[ "$(entry Exec 'Desktop Entry')" = "kelvari %f" ] || fail "Exec is '$(entry Exec 'Desktop Entry')'"
[ "$(entry MimeType 'Desktop Entry')" = "application/x-kelvari-board;" ] || fail "MimeType is '$(entry MimeType 'Desktop Entry')'"
[ "$(entry Icon 'Desktop Entry')" = "$id" ] || fail "Icon is '$(entry Icon 'Desktop Entry')'"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "the icon the entry names is not installed"
[ "$(entry Actions 'Desktop Entry')" = "take-course;" ] || fail "Actions is '$(entry Actions 'Desktop Entry')'"
[ "$(entry Name 'Desktop Action take-course')" = "Take the course" ] || fail "the course action's name"
[ "$(entry Exec 'Desktop Action take-course')" = "kelvari --lesson $first_lesson" ] ||
  fail "the course action runs '$(entry Exec 'Desktop Action take-course')'"

report=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1)
[ $? -eq 0 ] || fail "appstreamcli validate: $report"
printf '%s\n' "$report" | grep -E '^[EW]: ' && fail "appstreamcli reports errors or warnings: $report"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo does not launch $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
grep -q "<caption>.\+</caption>" "$metainfo" || fail "the screenshot has no caption"

# What the man pages must mention: kelvari's options (from its --help), kelvari-cli's
# commands (from its --help) and every environment variable the README names.
man_text() { MANWIDTH=200 man -l "$prefix/share/man/man1/$1.1.gz" 2>/dev/null | col -b; }
kelvari_page=$(man_text kelvari)
cli_page=$(man_text kelvari-cli)
[ -n "$kelvari_page" ] && [ -n "$cli_page" ] || fail "a man page does not render"
for option in $(env -u DISPLAY "$prefix/bin/kelvari" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u) FILE; do
  grep -qF -- "$option" <<<"$kelvari_page" || fail "kelvari(1) does not mention $option"
done
for command in $("$prefix/bin/kelvari-cli" --help | sed -n 's/^  kelvari-cli \([a-z-]*\).*/\1/p' | sort -u); do
  grep -qE -- "^ +(\\*)?$command\\b" <<<"$cli_page" || fail "kelvari-cli(1) does not list the command $command"
done
for variable in $(grep -oE '\b(XDG|SIM|SPDLOG|DBUS|SOURCE_DATE)_[A-Z_]+\b' "$readme" | sort -u); do
  grep -qw -- "$variable" <<<"$kelvari_page$cli_page" || fail "no man page mentions $variable"
done
echo "PASS"
