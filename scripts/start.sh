#!/usr/bin/env bash
# Sets everything up, builds Kelvari and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DKELVARI_BUILD_TESTS=OFF

cli=build/release/sim-shell/kelvari-cli
echo "Kelvari built-in board (a two-input NAND gate), read back through the board file reader:"
"$cli" default-board | "$cli" normalize -
