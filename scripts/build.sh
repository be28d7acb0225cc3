#!/usr/bin/env bash
# Configures and builds one build tree:
#   scripts/build.sh DIR [extra cmake arguments...]
# KELVARI_BUILD_TARGETS, when set, names the targets to build instead of all of them;
# KELVARI_JOBS, when set, how many compile jobs run at once (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
export CCACHE_DIR=${CCACHE_DIR:-$root/build/.ccache}
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
targets=()
for target in ${KELVARI_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" -j "${KELVARI_JOBS:-$(nproc)}" "${targets[@]}"
