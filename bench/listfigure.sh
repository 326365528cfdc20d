#!/bin/bash
# The README's figure for a list of many small files: `kelvr8 --check LIST`
# to the last icon against `md5sum -c LIST`, once as a first launch (the
# window starts with the list) and once handed to a window already open, in
# rounds that alternate which side goes first (bench/checklaunch.sh does the
# timing). The files are made once, kept resident with `vmtouch -l` for the
# whole run, and the machine, its cores and its load are printed beside the
# figures.
#
#   xvfb-run -a bench/listfigure.sh [--pin] [ROUNDS [FILES]] [KELVR8]
#
# ROUNDS defaults to 7, FILES to 50000 (4 KiB each), KELVR8 to
# build/app/kelvr8. With --pin every side runs on one CPU (taskset -c 0).
# Fixtures go to $KELVR8_BENCH_DIR (default /tmp/kelvr8-bench-listfigure).
set -euo pipefail

pin=()
if [[ ${1:-} == --pin ]]; then
    pin=(taskset -c 0)
    shift
fi
rounds=${1:-7}
files=${2:-50000}
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${3:-$here/../build/app/kelvr8}")
dir=${KELVR8_BENCH_DIR:-/tmp/kelvr8-bench-listfigure}/$files
list=$dir/files.md5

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

# The fixture: FILES files of 4 KiB that all differ, and md5sum's list of them.
if [[ ! -s $list ]] || (($(wc -l <"$list") != files)); then
    rm -rf "$dir"
    mkdir -p "$dir/f"
    python3 - "$dir/f" "$files" <<'EOF'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
block = os.urandom(4096 - 8)
for i in range(count):
    with open(os.path.join(folder, "%06d.bin" % i), "wb") as f:
        f.write(i.to_bytes(8, "little") + block)
EOF
    (cd "$dir" && find f -type f -name '*.bin' | sort | xargs md5sum >"$list.part")
    mv "$list.part" "$list"
fi

# Locked in memory for the whole run: this machine pages idle cache out
# within seconds, and a figure with reads from storage in it says nothing
# about the program.
vmtouch -q -l "$dir" &
locker=$!
trap 'kill "$locker" 2>/dev/null || true; wait "$locker" 2>/dev/null || true' EXIT
sleep 1
until vmtouch "$dir" | grep -q 'Resident Pages: .*100%'; do sleep 0.5; done

echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores online" \
    "${pin:+(pinned to CPU 0)}"
echo "list: $files files of 4 KiB, resident: $(vmtouch "$dir" | sed -n 's/^ *Resident Pages: *//p')"
echo
echo "== first launch: the window starts with the list"
"${pin[@]}" "$here/checklaunch.sh" "$rounds" "$list" "$program"
echo
echo "== handed over: a later launch gives the list to the open window"
"${pin[@]}" "$here/checklaunch.sh" --running "$rounds" "$list" "$program"
