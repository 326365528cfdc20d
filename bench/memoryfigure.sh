#!/bin/bash
# The memory a window holding a million entries takes, against the same
# window with none: the bytes an entry costs all told (the entry, its key in
# the index, its row in the view, the share of the list's summary, the heap's
# overhead), as the resident memory of the process shows it.
#
#   xvfb-run -a bench/memoryfigure.sh [ENTRIES] [KELVR8...]
#
# ENTRIES defaults to 1000000. The list names files that do not exist (each
# entry then holds its expected digest and the failure "Cannot open file",
# as a verified list of moved files leaves it), in 1,000 folders of 1,000,
# with md5sum's line format; it is written once to $KELVR8_BENCH_DIR
# (default /tmp/kelvr8-bench-memory). Each program's window is started bare,
# its RSS taken, then the list is handed to it with `kelvr8 --check LIST` and
# its RSS (and peak, VmHWM) taken once the list's summary is logged. With
# several programs (an earlier build), each is measured in turn, twice, in
# alternating order. Deterministic enough that two rounds say it.
set -euo pipefail

entries=${1:-1000000}
shift || true
here=$(cd "$(dirname "$0")" && pwd)
programs=("$@")
((${#programs[@]})) || programs=("$here/../build/app/kelvr8")
dir=${KELVR8_BENCH_DIR:-/tmp/kelvr8-bench-memory}/$entries
list=$dir/moved.md5

if [[ ! -s $list ]] || (($(wc -l <"$list") != entries)); then
    mkdir -p "$dir"
    python3 - "$dir" "$entries" "$list.part" <<'EOF'
import hashlib, sys
folder, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(out, "w") as f:
    for i in range(count):
        digest = hashlib.md5(str(i).encode()).hexdigest()
        f.write("%s  %s/moved/d%03d/file-%07d.bin\n" % (digest, folder, i // 1000 % 1000, i))
EOF
    mv "$list.part" "$list"
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
pid=
cleanup() {
    [[ -n $pid ]] && kill -TERM "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

kib() { awk -v k="$2" '$1 == k":" {print $2}' "/proc/$1/status"; }

# One program: bare RSS, then RSS and peak with the list's entries.
measure() {
    local program=$1 rundir=$runtime/run$RANDOM log
    mkdir -m 700 "$rundir"
    log=$rundir/log
    (cd "$dir" && XDG_RUNTIME_DIR=$rundir QT_LOGGING_RULES='kelvr8.lists.info=true' \
        exec "$program") 2>"$log" &
    pid=$!
    until [[ -S $rundir/kelvr8/kelvr8sum.sock ]]; do sleep 0.05; done
    sleep 1
    local bare bareHwm full hwm
    bare=$(kib "$pid" VmRSS)
    bareHwm=$(kib "$pid" VmHWM)
    (cd "$dir" && XDG_RUNTIME_DIR=$rundir exec "$program" --check "$list") 2>/dev/null
    until grep -q 'verified' "$log"; do sleep 0.1; done
    sleep 1
    full=$(kib "$pid" VmRSS)
    hwm=$(kib "$pid" VmHWM)
    kill -TERM "$pid"
    wait "$pid" || true
    pid=
    echo "$program: bare window $((bare / 1024)) MiB (peak $((bareHwm / 1024)) MiB)," \
        "with $entries entries $((full / 1024)) MiB (peak $((hwm / 1024)) MiB):" \
        "$(((full - bare) * 1024 / entries)) bytes an entry, peak $(((hwm - bare) * 1024 / entries))"
    grep 'verified' "$log" | tail -n 1 | sed 's/^/  /'
}

echo "machine: $(nproc) cores online, load $(cut -d' ' -f1-3 /proc/loadavg)"
for round in 0 1; do
    order=("${programs[@]}")
    if ((round == 1)); then
        order=()
        for ((i = ${#programs[@]} - 1; i >= 0; i--)); do order+=("${programs[$i]}"); done
    fi
    for program in "${order[@]}"; do measure "$(realpath "$program")"; done
done
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "goal: <= 250 bytes an entry, a million entries <= 300 MiB in all"
