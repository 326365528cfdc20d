#!/usr/bin/env bash
# Builds kelVR8 and starts it; file names after the command are passed on.
# On a fresh Debian 12 machine it first installs what is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh" run >&2
# Presets are read from the source folder; the program keeps the caller's
# folder so that relative file names still name the same files.
(cd "$here" && cmake --preset default && cmake --build --preset run) >&2
exec "$here/build/app/kelvr8" "$@"
