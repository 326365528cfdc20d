#!/bin/bash
# The window's main thread's CPU per file for a list handed to a running
# window: the window is started once, each round hands LIST over with a
# later `kelvr8 --check LIST` and reads the main thread's utime + stime
# (/proc/PID/task/PID/stat) before the launch and after the summary line,
# the list's import included. Prints µs a file per round, and the wall time.
#
#   xvfb-run -a bench/mainthread.sh [--cpus LIST] [--perf FILE] ROUNDS LIST KELVR8
#
# --perf FILE records the main thread with `perf record --call-graph dwarf`
# during the last round into FILE.
set -euo pipefail

pin=() perfOut=''
while [[ ${1:-} == --* ]]; do
    case $1 in
    --cpus) pin=(taskset -c "$2") && shift ;;
    --perf) perfOut=$2 && shift ;;
    *) echo "mainthread.sh: unknown option $1" >&2 && exit 2 ;;
    esac
    shift
done
rounds=$1 list=$(realpath "$2") program=$3
folder=$(dirname "$list")
files=$(grep -c . "$list")
dir=$(mktemp -d)
window=''
cleanup() {
    [[ -n $window ]] && kill -TERM "$window" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$dir
export QT_LOGGING_RULES='kelvr8.lists.info=true'
ticks=$(getconf CLK_TCK)

(cd "$folder" && exec "${pin[@]}" "$program") 2>>"$dir/log" &
window=$!
until [[ -S $dir/kelvr8/kelvr8sum.sock ]]; do sleep 0.05; done
# The window's process is the one holding the socket: taskset execs it.
cpu() { awk '{print $14 + $15}' "/proc/$window/task/$window/stat"; }

echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg); $files files"
for ((r = 0; r < rounds; r++)); do
    perfPid=''
    if [[ -n $perfOut ]] && ((r == rounds - 1)); then
        perf record -q --call-graph dwarf,16384 -F 2000 -t "$window" -o "$perfOut" 2>/dev/null &
        perfPid=$!
        sleep 0.5
    fi
    before=$(grep -c 'verified' "$dir/log" || true)
    c0=$(cpu)
    start=$(date +%s.%N)
    (cd "$folder" && exec "${pin[@]}" "$program" --check "$list") 2>/dev/null
    until (($(grep -c 'verified' "$dir/log" || true) > before)); do sleep 0.005; done
    end=$(date +%s.%N)
    c1=$(cpu)
    [[ -n $perfPid ]] && kill -INT "$perfPid" && wait "$perfPid" || true
    grep 'verified' "$dir/log" | tail -n 1 | grep -q ' 0 no match, 0 errors' ||
        { echo "not verified cleanly" >&2 && exit 1; }
    echo "round $r: main thread $(echo "($c1 - $c0) * 1000000 / $ticks / $files" | bc -l |
        xargs printf '%.2f') µs a file, wall $(echo "$end - $start" | bc -l | xargs printf '%.3f') s"
done
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
