#!/usr/bin/env bash
# The newer engines against the tool users know for each, in the same run:
# BLAKE3 against b3sum with the same thread count (one 4 GiB file, on one
# thread, on all, and pinned to one CPU; on one thread also read in blocks)
# and b3sum -c on lists of 8 x 128 MiB
# and 50,000 x 4 KiB; CRC32 against rhash --crc32, cksfv and reading the file
# (dd), and cksfv -f on an .sfv of 50,000 x 4 KiB; SHA3-256 against openssl
# dgst; XXH32/XXH64/XXH3/XXH128 against xxhsum. Our side is kelvr8-sums, the
# engines as a command.
#
#   bench/newdigests.sh [--rounds N] [--size MiB] [--cpu N] [--writes KiB]
#                       [--baseline HASHFILES]
#                       [--only blake3|split|readpath|crc32|sha3|xxh|lists|check]
#
# split: the file hasher the window's runs use (kelvr8_hashfiles), BLAKE3 of
# the big file split across N threads, against b3sum --num-threads N, and
# on one thread pinned to one CPU (both sides); with KELVR8_HASHFILES_BEFORE
# (an earlier build's kelvr8_hashfiles) also this build against that one in
# the same rounds, 1 thread pinned and all threads, for a before-and-after
# figure. check:
# `kelvr8 --check LIST` through an X server, from the launch to the last
# icon (checklaunch.sh), against b3sum -c, rhash -c and cksfv -f, xxhsum -c
# on lists of the big file, and against b3sum -c on a list of 8 x 128 MiB;
# run under xvfb-run -a (a few tenths of a second of it are the window's
# start). readpath: the file hasher on one file of each kind (CRC32, XXH64,
# XXH3, MD5, SHA-256, SHA3-256, BLAKE3 on one thread) against an earlier
# build of kelvr8_hashfiles given by --baseline, both pinned to one CPU:
# what a change of the read loop does to each.
#
# --only takes several sections too (split,readpath), on the same big file.
# --cpu N is the CPU of the pinned pairs (taskset -c N on both sides,
# default 0). --writes KiB is the size of the writes that lay the big file
# down (default 4096): the page cache keeps a file written in large writes
# in large folios, which the kernel copies out about twice as fast as one
# written 4 KiB at a time (--writes 4, as head writes), so the read's share
# of a fast digest's time, and dd's lead, depend on it.
#
# Every pair runs in N rounds (default 5), the side that goes first
# alternating; each round gives the ratio of the peer's wall time to ours (a
# speed ratio: above 1 is faster than the peer), printed as min / median /
# max with the load and the core count. The files are kept in memory with
# vmtouch -l, since this kind of machine pages idle cache out.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=5
size_mib=4096
only=
cpu=0
writes_kib=4096
baseline=
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --size) size_mib=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --writes) writes_kib=$2; shift 2 ;;
    --baseline) baseline=$2; shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--size MiB] [--cpu N] [--writes KiB] [--baseline HASHFILES] [--only blake3|split|readpath|crc32|sha3|xxh|lists|check]" >&2; exit 2 ;;
  esac
done
if [ -n "$baseline" ] && [ ! -x "$baseline" ]; then
  echo "--baseline $baseline is not a program (an earlier build of kelvr8_hashfiles)" >&2
  exit 2
fi

for tool in b3sum rhash cksfv xxhsum openssl vmtouch taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh run bench" >&2; exit 1; }
done

ours=${KELVR8_SUMS:-}
if [ -z "$ours" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVR8_BUILD_BENCH=ON \
    -DKELVR8_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench --target kelvr8-sums >/dev/null
  ours=$PWD/build-bench/bench/kelvr8-sums
fi
hashfiles=${KELVR8_HASHFILES:-}
kelvr8=${KELVR8:-$PWD/build/app/kelvr8}
if [ -z "$hashfiles" ] && { [ -z "$only" ] || [[ ",$only," == *,split,* || ",$only," == *,readpath,* ]]; }; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVR8_BUILD_BENCH=ON \
    -DKELVR8_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench --target kelvr8_hashfiles >/dev/null
  hashfiles=$PWD/build-bench/bench/kelvr8_hashfiles
fi
cores=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvr8-newdigests.XXXXXX")
locks=()
cleanup() {
  for pid in "${locks[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Keeps the files resident until the end; waits until they are.
resident() {
  vmtouch -q -l "$@" &
  locks+=($!)
  for _ in $(seq 600); do
    vmtouch "$@" 2>/dev/null | grep -q 'Resident Pages:.*100%' && return 0
    sleep 0.2
  done
  echo "could not keep $* resident" >&2
  exit 1
}

# seconds of wall time of one command
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# pair LABEL -- OURS... -- PEER...: alternating rounds; prints the speed
# ratio peer time / our time as min / median / max.
pair() {
  local label=$1
  shift 2
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  local ratios=() r ta tb
  for r in $(seq "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then
      ta=$(timed "${a[@]}"); tb=$(timed "${b[@]}")
    else
      tb=$(timed "${b[@]}"); ta=$(timed "${a[@]}")
    fi
    ratios+=("$(echo "$tb / $ta" | bc -l)")
    printf '    round %d: ours %.3f s, peer %.3f s\n' "$r" "$ta" "$tb" >&2
  done
  printf '%s\n' "${ratios[@]}" | sort -g | awk -v label="$label" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
    -v cores="$cores" '
    { v[NR] = $1 }
    END {
      med = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%-58s %6.2f / %6.2f / %6.2f x  (load %s, %d cores)\n", label, v[1], med, v[NR], load, cores
    }'
}

# --only takes one section or several, comma-separated; readpath runs only
# with a baseline.
want() {
  [ "$1" != readpath ] || [ -n "$baseline" ] || return 1
  [ -z "$only" ] || [[ ",$only," == *",$1,"* ]]
}

echo "speed ratio peer time / our time, min / median / max over $rounds rounds:"
if want blake3 || want split || want readpath || want crc32 || want sha3 || want xxh || want check; then
  big=$work/big.bin
  head -c "$((size_mib << 20))" /dev/urandom | dd of="$big" bs="${writes_kib}K" iflag=fullblock status=none
  resident "$big"
  echo "  ${size_mib} MiB written ${writes_kib} KiB at a time; pinned pairs on CPU $cpu"
  # The tools must agree before their speeds mean anything.
  [ "$("$ours" blake3 "$big" | cut -c1-64)" = "$(b3sum --no-names "$big")" ] || { echo "BLAKE3 differs" >&2; exit 1; }
  [ "$("$ours" crc32 "$big" | cut -c1-8)" = "$(rhash --crc32 --printf '%c' "$big" | tr A-F a-f)" ] || { echo "CRC32 differs" >&2; exit 1; }
fi
if want blake3; then
  pair "BLAKE3 ${size_mib} MiB, 1 thread vs b3sum --num-threads 1" -- "$ours" blake3 --threads 1 "$big" -- b3sum --num-threads 1 "$big"
  pair "BLAKE3 ${size_mib} MiB, $cores threads vs b3sum --num-threads $cores" -- "$ours" blake3 --threads "$cores" "$big" -- b3sum --num-threads "$cores" "$big"
  pair "BLAKE3 ${size_mib} MiB, pinned to CPU $cpu, $cores threads each" -- taskset -c "$cpu" "$ours" blake3 --threads "$cores" "$big" -- taskset -c "$cpu" b3sum --num-threads "$cores" "$big"
  pair "BLAKE3 ${size_mib} MiB, AVX2 lanes, 1 thread vs b3sum 1 thread" -- "$ours" blake3 --variant avx2 --threads 1 "$big" -- b3sum --num-threads 1 "$big"
  # One thread over the file read in blocks of 1 MiB, as the window's
  # file hasher feeds the engine; against b3sum mapping it and b3sum reading
  # it (64 KiB a read), free and pinned to one CPU.
  [ "$("$ours" blake3 --read 1024 --threads 1 "$big" | cut -c1-64)" = "$(b3sum --no-names "$big")" ] || { echo "BLAKE3 read in blocks differs" >&2; exit 1; }
  grep -qw avx512f /proc/cpuinfo && lanes="AVX-512, 16 lanes" || lanes="AVX2, 8 lanes"
  echo "  BLAKE3 lanes that ran: $lanes"
  pair "BLAKE3 ${size_mib} MiB, 1 thread read 1 MiB vs b3sum --num-threads 1" -- "$ours" blake3 --read 1024 --threads 1 "$big" -- b3sum --num-threads 1 "$big"
  pair "BLAKE3 ${size_mib} MiB, 1 thread read 1 MiB vs b3sum --no-mmap" -- "$ours" blake3 --read 1024 --threads 1 "$big" -- b3sum --no-mmap "$big"
  pair "BLAKE3 ${size_mib} MiB, read 1 MiB pinned to CPU $cpu vs b3sum 1 thread" -- taskset -c "$cpu" "$ours" blake3 --read 1024 --threads 1 "$big" -- taskset -c "$cpu" b3sum --num-threads 1 "$big"
  pair "BLAKE3 ${size_mib} MiB, read 1 MiB pinned to CPU $cpu vs b3sum --no-mmap" -- taskset -c "$cpu" "$ours" blake3 --read 1024 --threads 1 "$big" -- taskset -c "$cpu" b3sum --no-mmap "$big"
fi
if want split; then
  [ "$("$hashfiles" --kind BLAKE3 "$big" | cut -c1-64)" = "$(b3sum --no-names "$big")" ] || { echo "BLAKE3 differs" >&2; exit 1; }
  pair "BLAKE3 ${size_mib} MiB, file hasher 1 thread vs b3sum --num-threads 1" -- "$hashfiles" --kind BLAKE3 --threads 1 "$big" -- b3sum --num-threads 1 "$big"
  pair "BLAKE3 ${size_mib} MiB, file hasher $cores threads vs b3sum --num-threads $cores" -- "$hashfiles" --kind BLAKE3 --threads "$cores" "$big" -- b3sum --num-threads "$cores" "$big"
  pair "BLAKE3 ${size_mib} MiB, file hasher pinned to CPU $cpu, $cores threads each" -- taskset -c "$cpu" "$hashfiles" --kind BLAKE3 --threads "$cores" "$big" -- taskset -c "$cpu" b3sum --num-threads "$cores" "$big"
  pin=$((cores - 1))
  pair "BLAKE3 ${size_mib} MiB, file hasher 1 thread pinned to CPU $pin, b3sum too" -- taskset -c "$pin" "$hashfiles" --kind BLAKE3 --threads 1 "$big" -- taskset -c "$pin" b3sum --num-threads 1 "$big"
  if [ -n "${KELVR8_HASHFILES_BEFORE:-}" ]; then
    # This build against an earlier one: the ratio is the earlier one's time
    # over this one's.
    pair "BLAKE3 ${size_mib} MiB, file hasher 1 thread on CPU $pin vs the earlier build" -- taskset -c "$pin" "$hashfiles" --kind BLAKE3 --threads 1 "$big" -- taskset -c "$pin" "$KELVR8_HASHFILES_BEFORE" --kind BLAKE3 --threads 1 "$big"
    pair "BLAKE3 ${size_mib} MiB, file hasher $cores threads vs the earlier build" -- "$hashfiles" --kind BLAKE3 --threads "$cores" "$big" -- "$KELVR8_HASHFILES_BEFORE" --kind BLAKE3 --threads "$cores" "$big"
  fi
  pair "CRC32 ${size_mib} MiB, file hasher vs rhash --crc32" -- "$hashfiles" --kind CRC32 "$big" -- rhash --crc32 "$big"
  pair "CRC32 ${size_mib} MiB, file hasher vs dd bs=1M of=/dev/null" -- "$hashfiles" --kind CRC32 "$big" -- dd if="$big" bs=1M of=/dev/null
  pair "XXH64 ${size_mib} MiB, file hasher vs xxhsum -H1" -- "$hashfiles" --kind XXH64 "$big" -- xxhsum -H1 "$big"
  pair "XXH3 ${size_mib} MiB, file hasher vs xxhsum -H3" -- "$hashfiles" --kind XXH3 "$big" -- xxhsum -H3 "$big"
  # The one-stream read loop on one core: the read is the whole cost of a
  # digest faster than the kernel's copy, so dd is the floor.
  [ "$("$hashfiles" --kind SHA3-256 "$big" | cut -c1-64)" = "$(openssl dgst -sha3-256 -r "$big" | cut -c1-64)" ] || { echo "SHA3-256 differs" >&2; exit 1; }
  pair "CRC32 ${size_mib} MiB, file hasher vs dd bs=1M, pinned to CPU $cpu" -- taskset -c "$cpu" "$hashfiles" --kind CRC32 "$big" -- taskset -c "$cpu" dd if="$big" bs=1M of=/dev/null
  pair "CRC32 ${size_mib} MiB, file hasher vs rhash --crc32, pinned" -- taskset -c "$cpu" "$hashfiles" --kind CRC32 "$big" -- taskset -c "$cpu" rhash --crc32 "$big"
  pair "CRC32 ${size_mib} MiB, file hasher vs cksfv, pinned" -- taskset -c "$cpu" "$hashfiles" --kind CRC32 "$big" -- taskset -c "$cpu" cksfv "$big"
  pair "XXH64 ${size_mib} MiB, file hasher vs xxhsum -H1, pinned" -- taskset -c "$cpu" "$hashfiles" --kind XXH64 "$big" -- taskset -c "$cpu" xxhsum -H1 "$big"
  pair "XXH3 ${size_mib} MiB, file hasher vs xxhsum -H3, pinned" -- taskset -c "$cpu" "$hashfiles" --kind XXH3 "$big" -- taskset -c "$cpu" xxhsum -H3 "$big"
  pair "SHA3-256 ${size_mib} MiB, file hasher vs openssl dgst -sha3-256" -- "$hashfiles" --kind SHA3-256 "$big" -- openssl dgst -sha3-256 "$big"
  pair "SHA3-256 ${size_mib} MiB, file hasher vs openssl, pinned" -- taskset -c "$cpu" "$hashfiles" --kind SHA3-256 "$big" -- taskset -c "$cpu" openssl dgst -sha3-256 "$big"
fi
if want readpath; then
  # Above 1: this build is faster than the baseline on that kind.
  for kind in CRC32 XXH64 XXH3 MD5 SHA256 SHA3-256 BLAKE3; do
    [ "$("$hashfiles" --kind "$kind" --threads 1 "$big")" = "$("$baseline" --kind "$kind" --threads 1 "$big")" ] || { echo "$kind differs from the baseline" >&2; exit 1; }
    pair "$kind ${size_mib} MiB, file hasher vs the baseline, pinned to CPU $cpu" -- taskset -c "$cpu" "$hashfiles" --kind "$kind" --threads 1 "$big" -- taskset -c "$cpu" "$baseline" --kind "$kind" --threads 1 "$big"
  done
fi
if want check; then
  # The lists in the big file's folder, as the tools write them.
  (cd "$work" && b3sum big.bin >B3SUMS && rhash --crc32 big.bin >big.sfv && xxhsum -H1 big.bin >big.xxh64)
  echo "kelvr8 --check vs b3sum -c, ${size_mib} MiB, $cores cores:"
  bench/checklaunch.sh --peer 'b3sum -c --quiet "$LIST"' "$rounds" "$work/B3SUMS" "$kelvr8" | tail -n 4
  echo "kelvr8 --check vs cksfv -f:"
  bench/checklaunch.sh --peer 'cksfv -q -f "$LIST"' "$rounds" "$work/big.sfv" "$kelvr8" | tail -n 4
  echo "kelvr8 --check vs rhash -c:"
  bench/checklaunch.sh --peer 'rhash -c "$LIST"' "$rounds" "$work/big.sfv" "$kelvr8" | tail -n 4
  echo "kelvr8 --check vs xxhsum -c:"
  bench/checklaunch.sh --peer 'xxhsum -c -q "$LIST"' "$rounds" "$work/big.xxh64" "$kelvr8" | tail -n 4
  # A few big files: 8 x 128 MiB.
  mkdir -p "$work/eight"
  for i in $(seq 8); do head -c $((128 << 20)) /dev/urandom >"$work/eight/f$i"; done
  (cd "$work/eight" && b3sum f* >B3SUMS)
  resident "$work/eight"
  echo "kelvr8 --check vs b3sum -c, 8 x 128 MiB, $cores cores:"
  bench/checklaunch.sh --peer 'b3sum -c --quiet "$LIST"' "$rounds" "$work/eight/B3SUMS" "$kelvr8" | tail -n 4
fi
if want crc32; then
  pair "CRC32 ${size_mib} MiB vs rhash --crc32" -- "$ours" crc32 "$big" -- rhash --crc32 "$big"
  pair "CRC32 ${size_mib} MiB vs cksfv" -- "$ours" crc32 "$big" -- cksfv "$big"
  pair "CRC32 ${size_mib} MiB vs dd bs=1M of=/dev/null (the read alone)" -- "$ours" crc32 "$big" -- dd if="$big" bs=1M of=/dev/null
  pair "CRC32 ${size_mib} MiB pinned to CPU $cpu vs dd pinned" -- taskset -c "$cpu" "$ours" crc32 "$big" -- taskset -c "$cpu" dd if="$big" bs=1M of=/dev/null
  pair "CRC32 ${size_mib} MiB, PCLMULQDQ (no AVX-512) vs rhash" -- "$ours" crc32 --variant pclmul "$big" -- rhash --crc32 "$big"
fi
if want sha3; then
  pair "SHA3-256 ${size_mib} MiB vs openssl dgst -sha3-256" -- "$ours" sha3-256 "$big" -- openssl dgst -sha3-256 "$big"
fi
if want xxh; then
  pair "XXH32 ${size_mib} MiB vs xxhsum -H0" -- "$ours" xxh32 "$big" -- xxhsum -H0 "$big"
  pair "XXH64 ${size_mib} MiB vs xxhsum -H1" -- "$ours" xxh64 "$big" -- xxhsum -H1 "$big"
  pair "XXH128 ${size_mib} MiB vs xxhsum -H2" -- "$ours" xxh128 "$big" -- xxhsum -H2 "$big"
  pair "XXH3 ${size_mib} MiB vs xxhsum -H3" -- "$ours" xxh3 "$big" -- xxhsum -H3 "$big"
fi
if [ -n "${locks[*]}" ]; then
  for pid in "${locks[@]}"; do kill "$pid" 2>/dev/null || true; done
  locks=()
  rm -f "$work/big.bin"
fi
if want lists; then
  mkdir -p "$work/large" "$work/small"
  for i in $(seq 8); do head -c $((128 << 20)) /dev/urandom >"$work/large/f$i"; done
  head -c $((50000 * 4096)) /dev/urandom | split -a 5 -d -b 4096 - "$work/small/f"
  (cd "$work/large" && b3sum f* >B3SUMS)
  (cd "$work/small" && b3sum f* >B3SUMS && cksfv f* >list.sfv)
  resident "$work/large" "$work/small"
  # Every list must verify on both sides before the times mean anything.
  (cd "$work/large" && "$ours" blake3 -c B3SUMS >/dev/null && b3sum -c B3SUMS >/dev/null)
  (cd "$work/small" && "$ours" blake3 -c B3SUMS >/dev/null && b3sum -c B3SUMS >/dev/null &&
    "$ours" crc32 -c list.sfv >/dev/null && cksfv -q -f list.sfv >/dev/null)
  (cd "$work/large" && pair "b3sum -c of 8 x 128 MiB" -- "$ours" blake3 -c B3SUMS -- b3sum -c B3SUMS)
  (cd "$work/small" && pair "b3sum -c of 50,000 x 4 KiB" -- "$ours" blake3 -c B3SUMS -- b3sum -c B3SUMS)
  (cd "$work/small" && pair "cksfv -f of 50,000 x 4 KiB" -- "$ours" crc32 -c list.sfv -- cksfv -q -f list.sfv)
  (cd "$work/small" && pair "cksfv -f of 50,000 x 4 KiB, pinned to CPU $cpu" -- taskset -c "$cpu" "$ours" crc32 -c list.sfv -- taskset -c "$cpu" cksfv -q -f list.sfv)
fi
