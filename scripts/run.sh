#!/usr/bin/env bash
# Builds kelVR8 and starts it; file names after the command are passed on.
# On a fresh Debian 12 machine it first installs what is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh" >&2
cmake -S "$here" -B "$here/build" -G Ninja >&2
cmake --build "$here/build" --parallel --target kelvr8 >&2
exec "$here/build/app/kelvr8" "$@"
