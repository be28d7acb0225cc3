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
# AddressSanitizer guesses where a run-time loaded library's thread-local block starts
# from a header some C library versions put before it; when such a block (libLLVM's,
# under the GL driver) happens to start a heap page, the guess reads garbage and the leak
# scan at exit crashes. Those blocks are then not scanned; the driver's caches are
# suppressed anyway.
export ASAN_OPTIONS="intercept_tls_get_addr=0"

KELVARI_BUILD_TARGETS="board_json_fuzz lesson_fuzz netlist_fuzz" bash scripts/build.sh build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKELVARI_SANITIZE=ON -DKELVARI_BUILD_FUZZERS=ON -DKELVARI_BUILD_TESTS=OFF -DKELVARI_BUILD_BENCHMARKS=OFF
bash fuzz/run.sh build/fuzz 60

# Line tables only (-g1): the sanitizers' reports still name file and line, and the tree
# is a third of the size and links faster on a small machine.
bash scripts/build.sh build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARI_SANITIZE=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
ctest --test-dir build/test --output-on-failure -j "${KELVARI_JOBS:-$(nproc)}"
