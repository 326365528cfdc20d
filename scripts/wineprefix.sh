#!/usr/bin/env bash
# Makes the Wine prefix that the Windows tests run in, once: 64-bit only,
# set to Windows 10 (what Qt 6 supports), with Wine's own fonts, since a
# wine64-only install leaves the prefix without any.
#   scripts/wineprefix.sh FOLDER
set -euo pipefail
prefix="$1"
if [ -f "$prefix/.kelvr8-ready" ]; then
  exit 0
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
mkdir -p "$prefix"
timeout 300 "$wine" wineboot -i
timeout 120 "$wine" winecfg /v win10
timeout 120 /usr/lib/wine/wineserver -w || true
mkdir -p "$prefix/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
version="$(timeout 60 "$wine" reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v CurrentBuild 2>/dev/null | tr -d '\r' | awk '/CurrentBuild/ {print $3}')"
echo "wine prefix $prefix: Windows build ${version:-unknown}"
touch "$prefix/.kelvr8-ready"
