#!/usr/bin/env bash
# Installs everything Kelvari needs to build and test on Debian 12. Safe to run again:
# packages already present at their pinned version are left alone.
set -euo pipefail

# Debian packages, pinned to the versions the project is built and tested with.
APT_PACKAGES=(
  cmake=3.25.1-1
  g++=4:12.2.0-3
  ninja-build=1.11.1-2~deb12u1
  ccache=4.8+really4.7.5-1
  pkg-config=1.8.1-1
  libgtest-dev=1.12.1-0.2
  libgmock-dev=1.12.1-0.2
  libbenchmark-dev=1.7.1-1
  nlohmann-json3-dev=3.11.2-2
  clang=1:14.0-55.7~deb12u1
  libclang-rt-14-dev=1:14.0.6-12
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "setup: need root (or sudo) to install: $*" >&2
    exit 1
  fi
}

installed_version() {
  dpkg-query -W -f='${db:Status-Abbrev} ${Version}\n' "$1" 2>/dev/null | awk '$1 == "ii" { print $2 }'
}

missing=()
for spec in "${APT_PACKAGES[@]}"; do
  name=${spec%%=*}
  version=${spec#*=}
  [ "$(installed_version "$name")" = "$version" ] || missing+=("$spec")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  if ! as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    # A Debian point release can retire a pinned build; take the archive's current one
    # rather than leave the machine unable to build, and say so loudly.
    echo "setup: WARNING: a pinned version is no longer in the archive; installing current versions" >&2
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]%%=*}"
  fi
fi
echo "setup: system packages ready"
