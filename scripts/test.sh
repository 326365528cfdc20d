#!/usr/bin/env bash
# Builds kelVR8 and runs every test headless. On a fresh Debian 12 machine it
# first installs what is missing.
#   scripts/test.sh              preset "default", in build/
#   scripts/test.sh --sanitize   preset "asan" (ASan+UBSan), in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run test

preset=default
if [ "${1:-}" = "--sanitize" ]; then
  preset=asan
fi

cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
