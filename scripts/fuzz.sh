#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang-14), runs each over its
# corpus in the repo (fuzz/corpus/<target>, as CTest tests), then fuzzes each
# for a while.
#   scripts/fuzz.sh [seconds per target, default 20]
# New inputs go to build-fuzz/scratch/<target>, never into the repo; a crash
# is written to build-fuzz/artifacts/: add it to the target's corpus together
# with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run fuzz
seconds="${1:-20}"

cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in checksumlist handoffframe comparison lanes blake3 blake3many crc32; do
  scratch="build-fuzz/scratch/$target"
  mkdir -p "$scratch" build-fuzz/artifacts
  echo "fuzzing $target for ${seconds}s"
  # 1.1 MB inputs reach checksum lines of 1 MiB.
  timeout $((seconds + 120)) "build-fuzz/fuzz/fuzz_$target" \
    -max_total_time="$seconds" -max_len=1100000 -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" "$scratch" "fuzz/corpus/$target"
done
