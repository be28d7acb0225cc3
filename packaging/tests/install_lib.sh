# Shared by the installation tests, sourced after they set `build` (the build directory)
# and `work` (a scratch directory of their own, emptied here): fail, and install_into.
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "FAIL: $*"
  exit 1
}

# install_into PREFIX: the build's installation, as `cmake --install` makes it.
install_into() {
  cmake --install "$build" --prefix "$1" >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
}
