#!/bin/bash
# `kelvr8 --check LIST` from the launch to the last icon, against
# `md5sum -c LIST` in the list's folder, through a real X server, in rounds
# that alternate which side goes first. The last icon is told by the line
# kelvr8 logs under kelvr8.lists once a verified list's summary is complete;
# the program is then closed (SIGTERM), untimed.
#
#   bench/checklaunch.sh [--running] ROUNDS LIST KELVR8 [KELVR8_EARLIER]
#
# With --running, each program's window is started once beforehand and
# every round hands the list to it with a later `kelvr8 --check LIST`, as a
# user does from a terminal or a file manager while the window is open: the
# time runs from that launch to the window's last icon.
#
# With a second program (an earlier build), it runs in the same rounds, for
# a before-and-after figure. Run it under `xvfb-run -a`; prints each side's
# min / median / max wall time, the ratios per round to md5sum and the load.
#
# KELVR8_PEER names another peer than `md5sum -c --quiet`, run the same way
# with the list after it: "b3sum -c --quiet", "cksfv -q -f", "xxhsum -c -q".
set -euo pipefail

running=false
if [[ ${1:-} == --running ]]; then
    running=true
    shift
fi
rounds=$1 list=$(realpath "$2")
shift 2
programs=("$@")
folder=$(dirname "$list")
runtime=$(mktemp -d)
windows=()
cleanup() {
    for pid in "${windows[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
# A folder of its own for the single-instance lock: no other window gets
# the list handed over.
export XDG_RUNTIME_DIR=$runtime
export QT_LOGGING_RULES='kelvr8.lists.info=true'

now() { date +%s.%N; }

# Wall seconds from the launch to the summary's log line.
timeKelvr8() {
    local program=$1 log=$runtime/log start pid
    : >"$log"
    start=$(now)
    (cd "$folder" && exec "$program" --check "$list") 2>"$log" &
    pid=$!
    until grep -q 'verified' "$log"; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "kelvr8 ended before the summary:" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 0.005
    done
    local end
    end=$(now)
    if ! grep -q ' 0 no match, 0 errors' "$log"; then
        echo "kelvr8 did not verify the list cleanly:" >&2
        cat "$log" >&2
        exit 1
    fi
    kill -TERM "$pid"
    wait "$pid" || true
    echo "$end - $start" | bc -l
}

# The window of program i, started once, each with a lock folder and a log of
# its own.
startWindow() {
    local i=$1 dir=$runtime/window$1
    mkdir -m 700 "$dir"
    : >"$dir/log"
    (cd "$folder" && XDG_RUNTIME_DIR=$dir exec "${programs[$i]}") 2>>"$dir/log" &
    windows+=($!)
    until [[ -S $dir/kelvr8/kelvr8sum.sock ]]; do sleep 0.05; done
}

# Wall seconds from a later launch handing the list over to the running
# window's summary line.
timeHandedOver() {
    local i=$1 dir=$runtime/window$1 before start end
    before=$(grep -c 'verified' "$dir/log" || true)
    start=$(now)
    (cd "$folder" && XDG_RUNTIME_DIR=$dir exec "${programs[$i]}" --check "$list") 2>/dev/null
    until (($(grep -c 'verified' "$dir/log" || true) > before)); do
        sleep 0.005
    done
    end=$(now)
    if ! grep 'verified' "$dir/log" | tail -n 1 | grep -q ' 0 no match, 0 errors'; then
        echo "kelvr8 did not verify the list cleanly:" >&2
        tail -n 5 "$dir/log" >&2
        exit 1
    fi
    echo "$end - $start" | bc -l
}

peer=${KELVR8_PEER:-md5sum -c --quiet}
timeMd5sum() {
    local start end
    start=$(now)
    # shellcheck disable=SC2086 # the peer's words
    (cd "$folder" && $peer "$list" >/dev/null)
    end=$(now)
    echo "$end - $start" | bc -l
}

declare -A times
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
timeMd5sum >/dev/null # the files into the page cache
if $running; then
    for i in "${!programs[@]}"; do startWindow "$i"; done
fi
for ((r = 0; r < rounds; r++)); do
    # Odd rounds run everything in the reverse order.
    sides=(md5sum "${!programs[@]}")
    if ((r % 2 == 1)); then
        sides=()
        for ((i = ${#programs[@]} - 1; i >= 0; i--)); do sides+=("$i"); done
        sides+=(md5sum)
    fi
    for side in "${sides[@]}"; do
        if [[ $side == md5sum ]]; then
            t=$(timeMd5sum)
        elif $running; then
            t=$(timeHandedOver "$side")
        else
            t=$(timeKelvr8 "${programs[$side]}")
        fi
        times[$side]+="$t "
    done
    echo "round $r: md5sum $(echo "${times[md5sum]}" | awk '{print $NF}')" \
        "$(for i in "${!programs[@]}"; do echo -n "kelvr8[$i] $(echo "${times[$i]}" | awk '{print $NF}') "; done)"
done
spread() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {printf "%.3f / %.3f / %.3f", a[1], a[int((NR+1)/2)], a[NR]}'; }
echo "$peer:   $(echo "${times[md5sum]}" | spread) s"
for i in "${!programs[@]}"; do
    echo "kelvr8[$i]:   $(echo "${times[$i]}" | spread) s  (${programs[$i]})"
    ratios=$(paste -d' ' <(echo "${times[$i]}" | tr ' ' '\n' | grep -v '^$') \
        <(echo "${times[md5sum]}" | tr ' ' '\n' | grep -v '^$') | awk '{print $1 / $2}' | tr '\n' ' ')
    echo "  ratio to $peer per round: $(echo "$ratios" | spread)"
done
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "goal: kelvr8 <= 0.6 x md5sum -c"
