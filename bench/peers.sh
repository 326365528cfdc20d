#!/usr/bin/env bash
# Times kelvr8-md5sum against md5sum and `openssl md5` on one 1 GiB file held
# in the page cache, with hyperfine, and prints each tool's throughput and
# the ratios. All three run in the same session, so the ratios hold even on a
# busy machine where the absolute figures do not.
#
#   bench/peers.sh [--runs N] [--cpu N] [--size MiB]
#
# Builds kelvr8-md5sum in build-bench/ (or uses $KELVR8_MD5SUM). The test
# file goes to $TMPDIR (default /tmp) and is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10
cpu=
size_mib=1024
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --size) size_mib=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--cpu N] [--size MiB]" >&2; exit 2 ;;
  esac
done

for tool in hyperfine md5sum openssl; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh run bench" >&2; exit 1; }
done

ours=${KELVR8_MD5SUM:-}
if [ -z "$ours" ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target kelvr8-md5sum >/dev/null
  ours=$PWD/build-bench/bench/kelvr8-md5sum
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvr8-peers.XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/data.bin
echo "making a ${size_mib} MiB file in $work ..."
head -c "$((size_mib << 20))" /dev/urandom >"$file"
cat "$file" >/dev/null # into the page cache

# The three must agree before their speeds mean anything.
a=$("$ours" "$file" | cut -d' ' -f1)
b=$(md5sum "$file" | cut -d' ' -f1)
c=$(openssl md5 -r "$file" | cut -d' ' -f1)
if [ "$a" != "$b" ] || [ "$a" != "$c" ]; then
  echo "digests differ: ours $a, md5sum $b, openssl $c" >&2
  exit 1
fi

pin=()
if [ -n "$cpu" ]; then pin=(taskset -c "$cpu"); fi

csv=$work/times.csv
"${pin[@]}" hyperfine --warmup 2 --runs "$runs" --style basic --export-csv "$csv" \
  -n kelvr8-md5sum "'$ours' '$file'" \
  -n md5sum "md5sum '$file'" \
  -n "openssl md5" "openssl md5 '$file'"

# The CSV: command,mean,stddev,median,user,system,min,max (seconds; user and
# system are means). Wall time is what a user waits for; CPU time (user +
# system) is the steadier figure when other work shares the machine.
awk -F, -v mib="$size_mib" -v runs="$runs" '
  NR > 1 { name[NR - 1] = $1; wall[NR - 1] = $4; cpu[NR - 1] = $5 + $6 }
  END {
    bytes = mib * 1048576
    printf "\n%d MiB file in the page cache, %d runs each:\n", mib, runs
    printf "  %-32s %12s %12s\n", "", "wall median", "CPU mean"
    for (i = 1; i <= 3; ++i)
      printf "  %-32s %7.1f MB/s %7.1f MB/s\n", name[i], bytes / wall[i] / 1e6, bytes / cpu[i] / 1e6
    printf "  %-32s %12.3f %12.3f\n", "ratio kelvr8-md5sum/md5sum", wall[2] / wall[1], cpu[2] / cpu[1]
    printf "  %-32s %12.3f %12.3f\n", "ratio kelvr8-md5sum/openssl md5", wall[3] / wall[1], cpu[3] / cpu[1]
  }' "$csv"
