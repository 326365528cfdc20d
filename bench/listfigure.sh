#!/bin/bash
# The README's figure for a list of many small files: `kelvr8 --check LIST`
# to the last icon against `md5sum -c LIST`, once as a first launch (the
# window starts with the list) and once handed to a window already open, in
# rounds that alternate which side goes first (bench/checklaunch.sh does the
# timing). The files are made once, kept resident with `vmtouch -l` for the
# whole run, and the machine, its cores and its load are printed beside the
# figures.
#
#   xvfb-run -a bench/listfigure.sh [--pin | --cpus LIST] [--size KiB] [--kind md5|sha256]
#       [--cold] [--peer CMD] [--floor CMD] [--first-only] [ROUNDS [FILES]] [KELVR8 [EARLIER]]
#
# ROUNDS defaults to 7, FILES to 50000 (4 KiB each, or --size KiB),
# KELVR8 to build/app/kelvr8; EARLIER, an earlier build, runs in the same
# rounds for a before-and-after figure. With --pin every side runs on one CPU
# (taskset -c 0), with --cpus on those CPUs (taskset -c LIST); the
# timing script's polling stays off them. --kind
# sha256 makes sha256sum's list and times `sha256sum -c` as the peer.
# --cold keeps nothing resident and drops the page cache before every side
# (as root); --peer and --floor go to checklaunch.sh, --first-only times the
# first launch alone. Fixtures go to $KELVR8_BENCH_DIR (default
# /tmp/kelvr8-bench-listfigure).
set -euo pipefail

pin=() size=4 kind=md5 cold=false first=false launchOptions=()
while [[ ${1:-} == --* ]]; do
    case $1 in
    --pin) pin=(taskset -c 0) && launchOptions+=(--cpus 0) ;;
    --cpus) pin=(taskset -c "$2") && launchOptions+=(--cpus "$2") && shift ;;
    --size) size=$2 && shift ;;
    --kind) kind=$2 && shift ;;
    --cold) cold=true && launchOptions+=(--cold) ;;
    --peer | --floor) launchOptions+=("$1" "$2") && shift ;;
    --first-only) first=true ;;
    *) echo "listfigure.sh: unknown option $1" >&2 && exit 2 ;;
    esac
    shift
done
rounds=${1:-7}
files=${2:-50000}
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${3:-$here/../build/app/kelvr8}")
programs=("$program")
[[ -n ${4:-} ]] && programs+=("$(realpath "$4")")
suffix=$([[ $size == 4 && $kind == md5 ]] || echo "-$size-$kind")
dir=${KELVR8_BENCH_DIR:-/tmp/kelvr8-bench-listfigure}/$files$suffix
list=$dir/files.$kind
if [[ $kind == sha256 ]]; then
    launchOptions=(--peer 'sha256sum -c --quiet "$LIST"' "${launchOptions[@]}")
fi

for tool in vmtouch bc md5sum; do
    if ! command -v "$tool" >/dev/null; then
        echo "listfigure.sh: $tool is missing (scripts/install-deps.sh bench)" >&2
        exit 2
    fi
done
if ((rounds < 5)); then
    echo "listfigure.sh: at least 5 rounds" >&2
    exit 2
fi

# The fixture: FILES files of SIZE KiB that all differ, and the tool's list
# of them.
if [[ ! -s $list ]] || (($(wc -l <"$list") != files)); then
    rm -rf "$dir"
    mkdir -p "$dir/f"
    python3 - "$dir/f" "$files" "$size" <<'EOF'
import os, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) * 1024
block = os.urandom(size - 8)
for i in range(count):
    with open(os.path.join(folder, "%06d.bin" % i), "wb") as f:
        f.write(i.to_bytes(8, "little") + block)
EOF
    (cd "$dir" && find f -type f -name '*.bin' | sort | xargs "${kind}sum" >"$list.part")
    mv "$list.part" "$list"
fi

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores online" \
    "${pin[*]:+(${pin[*]})}"
if $cold; then
    echo "list: $files files of $size KiB, cold: the page cache dropped before every side"
else
    # Locked in memory for the whole run: this machine pages idle cache out
    # within seconds, and a figure with reads from storage in it says
    # nothing about the program.
    vmtouch -q -l "$dir" &
    locker=$!
    trap 'kill "$locker" 2>/dev/null || true; wait "$locker" 2>/dev/null || true' EXIT
    sleep 1
    until vmtouch "$dir" | grep -q 'Resident Pages: .*100%'; do sleep 0.5; done
    echo "list: $files files of $size KiB, resident: $(vmtouch "$dir" | sed -n 's/^ *Resident Pages: *//p')"
fi
echo "hashing threads: ${KELVR8_HASH_THREADS:-one per CPU the process may use, less one for the window from four on}"
echo
echo "== first launch: the window starts with the list"
"$here/checklaunch.sh" "${launchOptions[@]}" "$rounds" "$list" "${programs[@]}"
$first && exit 0
echo
echo "== handed over: a later launch gives the list to the open window"
"$here/checklaunch.sh" --running "${launchOptions[@]}" "$rounds" "$list" "${programs[@]}"
