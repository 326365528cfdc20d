#!/bin/bash
# What a screen reader costs a verification: the list handed to a running
# window (`kelvr8 --check LIST`, to the list's summary) with the
# accessibility bus on and a client connected (bench/a11yclient.py: listens
# to a screen reader's events and reads one cell every 200 ms), against the
# same window without accessibility, and `md5sum -c` beside, in rounds that
# alternate the order. Prints min / median / max of each side, the ratio
# with / without per round, and the time one cell read over the bus took
# during the runs.
#
#   bench/a11yfigure.sh ROUNDS LIST KELVR8
#
# Needs dbus-run-session, at-spi2-core, python3-pyatspi and xvfb-run
# (scripts/install-deps.sh bench); keep LIST's files resident (vmtouch -l).
set -euo pipefail

if [[ -z ${KELVR8_A11Y_INNER:-} ]]; then
    export KELVR8_A11Y_INNER=1
    exec dbus-run-session -- xvfb-run -a "$0" "$@"
fi

rounds=$1 list=$(realpath "$2") program=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
folder=$(dirname "$list")
runtime=$(mktemp -d)
chmod 700 "$runtime"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
export QT_LOGGING_RULES='kelvr8.lists.info=true'
now() { date +%s.%N; }

/usr/libexec/at-spi-bus-launcher --launch-immediately &
pids+=($!)
sleep 1

# side "a11y": accessibility on and the client reading; side "plain": off.
startWindow() {
    local side=$1 dir=$runtime/$1
    mkdir -m 700 "$dir"
    : >"$dir/log"
    if [[ $side == a11y ]]; then
        (cd "$folder" && XDG_RUNTIME_DIR=$dir QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
            exec "$program") 2>>"$dir/log" &
    else
        (cd "$folder" && XDG_RUNTIME_DIR=$dir NO_AT_BRIDGE=1 QT_ACCESSIBILITY=0 \
            exec "$program") 2>>"$dir/log" &
    fi
    pids+=($!)
    until [[ -S $dir/kelvr8/kelvr8sum.sock ]]; do sleep 0.05; done
}

timeHandedOver() {
    local dir=$runtime/$1 before start end
    before=$(grep -c 'verified' "$dir/log" || true)
    start=$(now)
    (cd "$folder" && XDG_RUNTIME_DIR=$dir exec "$program" --check "$list") 2>/dev/null
    until (($(grep -c 'verified' "$dir/log" || true) > before)); do sleep 0.005; done
    end=$(now)
    echo "$end - $start" | bc -l
}

timeMd5sum() {
    local start end
    start=$(now)
    (cd "$folder" && md5sum -c --quiet "$list" >/dev/null)
    end=$(now)
    echo "$end - $start" | bc -l
}

echo "machine: $(nproc) cores online, load at start $(cut -d' ' -f1-3 /proc/loadavg)"
startWindow a11y
startWindow plain
/usr/bin/python3 "$here/a11yclient.py" 0.2 >>"$runtime/reads" 2>&1 &
pids+=($!)
sleep 2
# The first round fills both lists; the figures are from the later ones.
timeHandedOver a11y >/dev/null
timeHandedOver plain >/dev/null
: >"$runtime/reads"
declare -A times
for ((r = 0; r < rounds; r++)); do
    sides=(md5sum a11y plain)
    ((r % 2 == 1)) && sides=(plain a11y md5sum)
    for side in "${sides[@]}"; do
        if [[ $side == md5sum ]]; then t=$(timeMd5sum); else t=$(timeHandedOver "$side"); fi
        times[$side]+="$t "
    done
done
spread() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {printf "%.3f / %.3f / %.3f", a[1], a[int((NR+1)/2)], a[NR]}'; }
for side in md5sum plain a11y; do echo "$side: $(echo "${times[$side]}" | spread) s"; done
ratios=$(paste -d' ' <(echo "${times[a11y]}" | tr ' ' '\n' | grep -v '^$') \
    <(echo "${times[plain]}" | tr ' ' '\n' | grep -v '^$') | awk '{print $1 / $2}' | tr '\n' ' ')
echo "with the bus and a client / without, per round: $(echo "$ratios" | spread)"
ratios=$(paste -d' ' <(echo "${times[plain]}" | tr ' ' '\n' | grep -v '^$') \
    <(echo "${times[md5sum]}" | tr ' ' '\n' | grep -v '^$') | awk '{print $1 / $2}' | tr '\n' ' ')
echo "without / md5sum -c, per round: $(echo "$ratios" | spread)"
reads=$(awk '$1 == "read" {print $2}' "$runtime/reads" | tr '\n' ' ')
if [[ -n $reads ]]; then
    echo "one cell read over the bus during the runs ($(echo "$reads" | wc -w) reads):" \
        "$(echo "$reads" | spread) ms"
else
    echo "the client read no cell:"
    sort "$runtime/reads" | uniq -c | tail -n 5
fi
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "goal: with / without <= 1.1; a read within 50 ms"
