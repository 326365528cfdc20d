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
# min / median / max wall time, the ratios per round to the peer and the load.
#
# --peer CMD times CMD (run by bash in the list's folder, the list in $LIST)
# as the peer instead of `md5sum -c`, e.g. 'sha256sum -c --quiet "$LIST"' or
# 'cut -c67- "$LIST" | xargs -P3 -n1 openssl dgst -sha256'. --floor CMD
# times CMD as well, last in every round, and gives the ratios to it too
# (e.g. the parallel reads 'cut -c35- "$LIST" | xargs -P16 -n8 cat').
# --cold drops the page cache (as root) before every timed side. --cpus
# runs every timed side on those CPUs (taskset -c LIST) while this script's
# own polling for the summary stays off them: pinned with the sides, its
# grep and sleep every 5 ms took CPU from the window alone.
set -euo pipefail

running=false cold=false pin=()
peer='md5sum -c --quiet "$LIST"' peerName='md5sum -c' floor=''
while [[ ${1:-} == --* ]]; do
    case $1 in
    --running) running=true ;;
    --cold) cold=true ;;
    --cpus) pin=(taskset -c "$2") && shift ;;
    --peer) peer=$2 peerName=$2 && shift ;;
    --floor) floor=$2 && shift ;;
    *) echo "checklaunch.sh: unknown option $1" >&2 && exit 2 ;;
    esac
    shift
done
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
    (cd "$folder" && exec "${pin[@]}" "$program" --check "$list") 2>"$log" &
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
    (cd "$folder" && XDG_RUNTIME_DIR=$dir exec "${pin[@]}" "${programs[$i]}") 2>>"$dir/log" &
    windows+=($!)
    until [[ -S $dir/kelvr8/kelvr8sum.sock ]]; do sleep 0.05; done
}

# Wall seconds from a later launch handing the list over to the running
# window's summary line.
timeHandedOver() {
    local i=$1 dir=$runtime/window$1 before start end
    before=$(grep -c 'verified' "$dir/log" || true)
    start=$(now)
    (cd "$folder" && XDG_RUNTIME_DIR=$dir exec "${pin[@]}" "${programs[$i]}" --check "$list") 2>/dev/null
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

# Wall seconds of a command run by bash in the list's folder.
timeCommand() {
    local start end
    start=$(now)
    (cd "$folder" && LIST=$list exec "${pin[@]}" bash -c "$1" >/dev/null)
    end=$(now)
    echo "$end - $start" | bc -l
}

dropCaches() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
}

declare -A times
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "peer: $peerName${floor:+; floor: $floor}${cold:+}$($cold && echo '; cold: the page cache dropped before every side')"
$cold || timeCommand "$peer" >/dev/null # the files into the page cache
if $running; then
    for i in "${!programs[@]}"; do startWindow "$i"; done
fi
for ((r = 0; r < rounds; r++)); do
    # Odd rounds run everything in the reverse order; the floor runs last.
    sides=(peer "${!programs[@]}")
    if ((r % 2 == 1)); then
        sides=()
        for ((i = ${#programs[@]} - 1; i >= 0; i--)); do sides+=("$i"); done
        sides+=(peer)
    fi
    [[ -n $floor ]] && sides+=(floor)
    for side in "${sides[@]}"; do
        $cold && dropCaches
        if [[ $side == peer ]]; then
            t=$(timeCommand "$peer")
        elif [[ $side == floor ]]; then
            t=$(timeCommand "$floor")
        elif $running; then
            t=$(timeHandedOver "$side")
        else
            t=$(timeKelvr8 "${programs[$side]}")
        fi
        times[$side]+="$t "
    done
    echo "round $r: peer $(echo "${times[peer]}" | awk '{print $NF}')" \
        "$(for i in "${!programs[@]}"; do echo -n "kelvr8[$i] $(echo "${times[$i]}" | awk '{print $NF}') "; done)" \
        "${floor:+floor $(echo "${times[floor]:-}" | awk '{print $NF}')}"
done
spread() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {printf "%.3f / %.3f / %.3f", a[1], a[int((NR+1)/2)], a[NR]}'; }
ratios() {
    paste -d' ' <(echo "$1" | tr ' ' '\n' | grep -v '^$') <(echo "$2" | tr ' ' '\n' | grep -v '^$') |
        awk '{print $1 / $2}' | tr '\n' ' '
}
echo "$peerName:   $(echo "${times[peer]}" | spread) s"
[[ -n $floor ]] && echo "floor:   $(echo "${times[floor]}" | spread) s"
for i in "${!programs[@]}"; do
    echo "kelvr8[$i]:   $(echo "${times[$i]}" | spread) s  (${programs[$i]})"
    echo "  ratio to the peer per round: $(ratios "${times[$i]}" "${times[peer]}" | spread)"
    [[ -n $floor ]] && echo "  ratio to the floor per round: $(ratios "${times[$i]}" "${times[floor]}" | spread)"
done
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
