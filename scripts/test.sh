#!/usr/bin/env bash
# Sets everything up and runs every test: a short run of each fuzzer over its corpus,
# then the unit and tool tests, all under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/check_format.sh

# System libraries keep process-lifetime caches that LeakSanitizer would report.
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

KELVARI_BUILD_TARGETS="board_json_fuzz lesson_fuzz" bash scripts/build.sh build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKELVARI_SANITIZE=ON -DKELVARI_BUILD_FUZZERS=ON -DKELVARI_BUILD_TESTS=OFF -DKELVARI_BUILD_BENCHMARKS=OFF
bash fuzz/run.sh build/fuzz 60

bash scripts/build.sh build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARI_SANITIZE=ON
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
