#!/usr/bin/env bash
# Later launches handing files to a running window, against md5sum, in
# rounds that alternate which side goes first.
#   bench/handoff.sh [--pin CPU] [BUILD_DIR] [ROUNDS] [LAUNCHES]
# BUILD_DIR holds app/kelvr8 (the installed command, plain C++ without Qt),
# libexec/kelvr8/kelvr8-launch (the launch on Qt Core that the command goes on
# in for anything but plain files) and tests/testhost/kelvr8testhost
# (default: build); the window is the test host (offscreen), which reports
# what it holds in a state file.
#
# 1. One file: `kelvr8 FILE` handing one file to the running window against
#    `md5sum FILE`, each LAUNCHES times a round (default 20) under hyperfine,
#    as the mean of a launch; beside them the launch on Qt Core handing the
#    same file over (what the command was before it dropped Qt), and the
#    test host as the later launch, a program that loads the window's
#    libraries before it hands over (as the command did when it was one
#    program). Run once as it comes and once with the window
#    and every launch pinned to one CPU (--pin, default CPU 0).
# 2. 10,000 files on one command line, `kelvr8 f*` against `md5sum f*`;
#    each round waits until the window has hashed what it was given.
#
# Prints each round, then min / median / max of the ratios to md5sum, with
# the load and the core count before and after. The files, the programs and
# their libraries are locked in memory (vmtouch -l) while it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
cpu=0
if [ "${1:-}" = --pin ]; then
    cpu=$2
    shift 2
fi
build=$(realpath "${1:-build}")
rounds=${2:-5}
launches=${3:-20}
command=$build/app/kelvr8
qtLaunch=$build/libexec/kelvr8/kelvr8-launch
host=$build/tests/testhost/kelvr8testhost
work=$(mktemp -d /tmp/kelvr8-bench-handoff.XXXXXX)
first=
locker=
stopWindow() {
    if [ -n "$first" ]; then
        kill "$first" 2>/dev/null || true
        wait "$first" 2>/dev/null || true
        first=
    fi
}
cleanup() {
    stopWindow
    if [ -n "$locker" ]; then kill "$locker" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/run" "$work/files"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
export KELVR8_TEST_STATE_FILE=$work/state
cd "$work/files"
printf 'one file\n' > one.txt
for i in $(seq -w 0 9999); do printf '%s' "$i" > "f$i"; done

# Resident for the whole run: this machine pages idle cache out.
libraries() { ldd "$1" | awk '$3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'; }
mapfile -t resident < <({
    printf '%s\n' "$command" "$qtLaunch" "$host" "$(command -v md5sum)" "$work/files"
    libraries "$command"
    libraries "$qtLaunch"
    libraries "$host"
    libraries "$(command -v md5sum)"
} | sort -u)
vmtouch -q -l "${resident[@]}" & locker=$!

machine() { printf 'load:%s; %s cores\n' "$(uptime | sed 's/.*load average://')" "$(nproc)"; }
now() { date +%s%N; }
startWindow() {
    rm -f "$work/state"
    # Its platform plugin's notes would drown the rounds.
    "${pin[@]}" "$host" 2>/dev/null & first=$!
    until [ -S "$work/run/kelvr8/kelvr8sum.sock" ] && grep -q "^pid $first\$" "$work/state" 2>/dev/null; do
        sleep 0.1
    done
}
summary() { # label, then the ratios
    local label=$1
    shift
    printf '%s\n' "$@" | sort -g | awk -v label="$label" '{ r[NR] = $1 } END {
        printf "%s: min %.2f  median %.2f  max %.2f\n", label, r[1], r[int((NR + 1) / 2)], r[NR] }'
}

# The mean of one launch of a side, in milliseconds, as hyperfine takes it
# (no shell between launches).
oneFileSide() {
    local program
    case $1 in
    kelvr8) program="$command one.txt" ;;
    qtLaunch) program="$qtLaunch one.txt" ;;
    oneProgram) program="$host one.txt" ;;
    md5sum) program="md5sum one.txt" ;;
    esac
    "${pin[@]}" hyperfine -N -w 2 -r "$launches" --export-json "$work/side.json" "$program" \
        > /dev/null 2>&1 || { echo "$1 failed" >&2; exit 1; }
    python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"] * 1000)' \
        "$work/side.json"
}

oneFile() { # the label of the run
    startWindow
    local ours=() qt=() before=() round side sides
    declare -A t
    for round in $(seq 1 "$rounds"); do
        ((round % 2)) && sides="kelvr8 md5sum qtLaunch oneProgram" ||
            sides="oneProgram qtLaunch md5sum kelvr8"
        for side in $sides; do t[$side]=$(oneFileSide "$side"); done
        ours+=("$(echo "${t[kelvr8]} / ${t[md5sum]}" | bc -l)")
        qt+=("$(echo "${t[qtLaunch]} / ${t[md5sum]}" | bc -l)")
        before+=("$(echo "${t[oneProgram]} / ${t[md5sum]}" | bc -l)")
        printf 'round %d: kelvr8 FILE %.2f ms, md5sum FILE %.2f ms, on Qt Core %.2f ms, one program %.2f ms\n' \
            "$round" "${t[kelvr8]}" "${t[md5sum]}" "${t[qtLaunch]}" "${t[oneProgram]}"
    done
    summary "$1: kelvr8 FILE / md5sum FILE" "${ours[@]}"
    summary "$1: the launch on Qt Core / md5sum FILE" "${qt[@]}"
    summary "$1: one program loading the window's libraries / md5sum FILE" "${before[@]}"
    stopWindow
}

echo "one file handed over, $launches launches a side a round, $rounds rounds"
machine
pin=()
oneFile "as it comes"
pin=(taskset -c "$cpu")
oneFile "pinned to CPU $cpu"
machine

echo "10,000 files on one command line, $rounds rounds"
pin=()
startWindow
settled() {
    # No pending entry left in the window.
    grep -q '^entry' "$work/state" && ! grep -q '^entry 0 ' "$work/state"
}
ratios=()
for round in $(seq 1 "$rounds"); do
    for side in $( ((round % 2)) && echo "ours md5sum" || echo "md5sum ours"); do
        start=$(now)
        if [ "$side" = ours ]; then
            "$command" f* || { echo "hand-off failed" >&2; exit 1; }
        else
            md5sum f* > /dev/null
        fi
        end=$(now)
        eval "t_$side=\$(echo \"($end - $start) / 1000000000\" | bc -l)"
        if [ "$side" = ours ]; then
            until settled; do sleep 0.2; done
        fi
    done
    ratio=$(echo "$t_ours / $t_md5sum" | bc -l)
    printf 'round %d: hand-off %.3f s, md5sum %.3f s, ratio %.3f\n' "$round" "$t_ours" "$t_md5sum" "$ratio"
    ratios+=("$ratio")
done
summary "hand-off / md5sum of the same 10,000 files" "${ratios[@]}"
machine
