#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing, benchmarking and
# fuzzing kelVR8 need. Packages already present are skipped; safe to re-run.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  # run headless and under a virtual X server (tests, screenshots)
  qt6-qpa-plugins libqt6svg6 fonts-dejavu-core xvfb xauth x11-apps x11-utils imagemagick
  # the installed desktop files, checked in CI
  desktop-file-utils appstream shared-mime-info
  # tests
  coreutils util-linux strace openssl
  # benchmarks
  libbenchmark-dev libssl-dev hyperfine
  # fuzzing and sanitizers
  clang clang-14 libclang-rt-14-dev llvm-14
  # formatting
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
