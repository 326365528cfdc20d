#!/usr/bin/env bash
# Whole-file hashing against its peers; every figure is a ratio to a peer
# measured in the same run.
#   bench/filehasher.sh [BUILD_DIR] [google-benchmark flags...]
# BUILD_DIR is configured with -DKELVR8_BUILD_BENCH=ON (default: build-bench).
# Fixtures (1 GiB, 16 MiB, 10,000 x 4 KiB) go to $KELVR8_BENCH_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
shift || true
bin=$(realpath "$build/bench")
hashfiles=$bin/kelvr8_hashfiles
export KELVR8_BENCH_DIR=${KELVR8_BENCH_DIR:-/tmp/kelvr8-bench-filehasher}

echo "== in process: core against the bare engine, and the open/read/close floor"
"$bin/bench_filehasher" --benchmark_color=false "$@" | sed -n '/^medians/,$p'

# Ratios from hyperfine's CSV (command,mean,stddev,median,user,system,...):
# median wall time and mean CPU time (user + system) of each command against
# the first one, which is ours.
ratios() {
    awk -F, 'NR == 1 { next }
        { name[NR] = $1; wall[NR] = $4; cpu[NR] = $5 + $6 }
        END {
            for (i = 2; i <= NR; ++i)
                printf "  %-34.34s wall %8.4f s  cpu %8.4f s   ours/this: wall %.3f  cpu %.3f\n",
                       name[i], wall[i], cpu[i], wall[2] / wall[i], cpu[2] / cpu[i]
        }' "$1"
}

cd "$KELVR8_BENCH_DIR"
ours=$("$hashfiles" big.bin | cut -c1-32)
theirs=$(md5sum big.bin | cut -c1-32)
if [ "$ours" != "$theirs" ]; then
    echo "digests differ: ours $ours, md5sum $theirs" >&2
    exit 1
fi

echo
echo "== 1 GiB file in the page cache, whole processes"
hyperfine -N --style basic --warmup 1 --runs 10 --export-csv "$KELVR8_BENCH_DIR/big.csv" \
    -n core "$hashfiles big.bin" -n md5sum "md5sum big.bin" \
    -n "openssl md5" "openssl md5 big.bin" >/dev/null
ratios "$KELVR8_BENCH_DIR/big.csv"

echo
echo "== 10,000 files of 4 KiB one after another, whole processes"
cd small
names=$(ls | tr '\n' ' ')
md5sum -- * >../small.md5
hyperfine -N --style basic --warmup 2 --runs 15 --export-csv "$KELVR8_BENCH_DIR/small.csv" \
    -n core "$hashfiles $names" -n md5sum "md5sum $names" \
    -n "md5sum -c" "md5sum -c ../small.md5" >/dev/null
ratios "$KELVR8_BENCH_DIR/small.csv"
cd ..

echo
echo "== peak memory (max RSS) of the same hasher on 16 MiB and on 1 GiB"
mid=$("$hashfiles" --rss mid.bin 2>&1 >/dev/null | awk '{ print $3 }')
big=$("$hashfiles" --rss big.bin 2>&1 >/dev/null | awk '{ print $3 }')
awk -v m="$mid" -v b="$big" 'BEGIN { printf "  16 MiB: %d KiB   1 GiB: %d KiB   ratio 1 GiB/16 MiB %.3f\n", m, b, b / m }'
