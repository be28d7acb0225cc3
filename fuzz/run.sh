#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for a while over a scratch copy of its seed corpus:
#   fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seconds=$2
for corpus in "$root"/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  binary="$build/fuzz/${name}_fuzz"
  scratch=$(mktemp -d)
  cp -r "$corpus". "$scratch"
  extra=()
  [ -f "$root/fuzz/$name.dict" ] && extra+=("-dict=$root/fuzz/$name.dict")
  echo "fuzz: $name for ${seconds}s"
  log="$scratch.log"
  if ! "$binary" "$scratch" "${extra[@]}" -max_total_time="$seconds" -print_final_stats=1 >"$log" 2>&1; then
    cat "$log"
    echo "fuzz: $name FAILED"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log" || tail -n 3 "$log"
  rm -rf "$scratch" "$log"
done
