#!/usr/bin/env bash
# A later launch handing 10,000 files on one command line to a running window,
# against md5sum hashing the same files, in alternating rounds.
#   bench/handoff.sh [BUILD_DIR] [ROUNDS]
# BUILD_DIR holds tests/testhost/kelvr8testhost (default: build). The window
# runs offscreen; each round waits until it has hashed what it was given.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
rounds=${2:-5}
host=$build/tests/testhost/kelvr8testhost
work=$(mktemp -d /tmp/kelvr8-bench-handoff.XXXXXX)
trap 'kill "$first" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/files"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
export KELVR8_TEST_STATE_FILE=$work/state
cd "$work/files"
for i in $(seq -w 0 9999); do printf '%s' "$i" > "f$i"; done

"$host" & first=$!
until [ -S "$work/run/kelvr8/kelvr8sum.sock" ]; do sleep 0.1; done

now() { date +%s.%N; }
settled() {
    # No pending entry left in the window.
    grep -q '^entry' "$work/state" && ! grep -q '^entry 0 ' "$work/state"
}
ratios=()
for round in $(seq 1 "$rounds"); do
    for side in $( ((round % 2)) && echo "ours md5sum" || echo "md5sum ours"); do
        start=$(now)
        if [ "$side" = ours ]; then
            "$host" f* || { echo "hand-off failed" >&2; exit 1; }
        else
            md5sum f* > /dev/null
        fi
        end=$(now)
        eval "t_$side=\$(echo \"$end - $start\" | bc -l)"
        if [ "$side" = ours ]; then
            until settled; do sleep 0.2; done
        fi
    done
    ratio=$(echo "$t_ours / $t_md5sum" | bc -l)
    printf 'round %d: hand-off %.3f s, md5sum %.3f s, ratio %.3f\n' "$round" "$t_ours" "$t_md5sum" "$ratio"
    ratios+=("$ratio")
done
printf '%s\n' "${ratios[@]}" | sort -g | awk '{ r[NR] = $1 } END {
    printf "hand-off / md5sum of the same 10,000 files: min %.3f  median %.3f  max %.3f\n",
           r[1], r[int((NR + 1) / 2)], r[NR] }'
uptime
