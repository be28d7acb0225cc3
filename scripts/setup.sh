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
  clang-format=1:14.0-55.7~deb12u1
  libclang-rt-14-dev=1:14.0.6-12
  libspdlog-dev=1:1.10.0+ds-0.4
  libfmt-dev=9.1.0+ds1-2
  gtkwave=3.3.118-0.1~deb12u1
  libsdl2-dev=2.26.5+dfsg-1
  librsvg2-dev=2.54.7+dfsg-1~deb12u2
  libfreetype-dev=2.12.1+dfsg-5+deb12u4
  libfontconfig-dev=2.14.1-4
  fonts-material-design-icons-iconfont=6.7.0+dfsg-1
  python3-fonttools=4.38.0-1+deb12u1
  python3-brotli=1.0.9-2+deb12u1
  xvfb=2:21.1.7-3+deb12u13
  xdotool=1:3.20160805.1-5
  libdbus-1-dev=1.14.10-1~deb12u2
  dbus-daemon=1.14.10-1~deb12u2
  zenity=3.44.0-1
  imagemagick=8:6.9.11.60+dfsg-1.6+deb12u17
  libegl1=1.6.0-1
  libgles2=1.6.0-1
  libegl-mesa0=22.3.6-1+deb12u2
  libgl1-mesa-dri=22.3.6-1+deb12u2
  # Installing and packaging: icon renderings, man pages, the checks of the desktop entry,
  # metainfo and MIME type, and the Debian package with its dependencies and lint.
  librsvg2-bin=2.54.7+dfsg-1~deb12u2
  scdoc=1.11.2-1
  yosys=0.23-6
  iverilog=11.0-1.1+b1
  desktop-file-utils=0.26-1
  appstream=0.16.1-2+b1
  shared-mime-info=2.2-1
  dpkg-dev=1.21.23
  file=1:5.44-3
  lintian=2.116.3+deb12u1
  # The installation tests read the man pages and ask GIO for a file's type.
  man-db=2.11.2-2
  bsdextrautils=2.38.1-5+deb12u4
  libglib2.0-bin=2.74.6-2+deb12u9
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
for pinned in "${APT_PACKAGES[@]}"; do
  name=${pinned%%=*}
  version=${pinned#*=}
  [ "$(installed_version "$name")" = "$version" ] || missing+=("$pinned")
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

# npm packages (fonts and the WebGPU library), exactly as package-lock.json pins them.
if ! command -v npm >/dev/null 2>&1; then
  echo "setup: installing nodejs and npm"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
fi
third_party="$(cd "$(dirname "$0")/.." && pwd)/third_party"
stamp="$third_party/node_modules/.kelvari-lock"
if ! cmp -s "$third_party/package-lock.json" "$stamp" 2>/dev/null; then
  echo "setup: installing npm packages"
  (cd "$third_party" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$third_party/package-lock.json" "$stamp"
fi
echo "setup: npm packages ready"
