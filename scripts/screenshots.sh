#!/usr/bin/env bash
# Makes the software centres' screenshots from the real window: the built
# program under a virtual X server verifies a small checksum list, then the
# window is captured, once in the default light colours and once in a dark
# colour scheme (as a KDE desktop would give it), into doc/screenshots/.
# Their sizes go into the metainfo.
#   scripts/screenshots.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$(realpath "${1:-build}")"
./scripts/install-deps.sh test
program="$build/app/kelvr8"
[ -x "$program" ] || { echo "screenshots.sh: build the program first ($program)" >&2; exit 1; }
out="$root/doc/screenshots"
mkdir -p "$out"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# A small download folder and its list: three files that match, one that
# does not, one that is missing.
files="$scratch/kelvr8-1.0"
mkdir -p "$files"
cd "$files"
printf 'kelVR8 release notes\n' > NEWS.txt
head -c 300000 /dev/zero | tr '\0' 'k' > kelvr8-1.0.tar.gz
printf 'MIT licence\n' > LICENSE
printf 'readme\n' > README.md
md5sum NEWS.txt kelvr8-1.0.tar.gz LICENSE > MD5SUMS
printf '%s  README.md\n' "$(printf 'another readme\n' | md5sum | cut -c1-32)" >> MD5SUMS
printf '%s  kelvr8-1.0.zip\n' "$(printf 'zip\n' | md5sum | cut -c1-32)" >> MD5SUMS

# The dark scheme: the colours of KDE's Breeze Dark, read by Qt's own KDE
# desktop support.
mkdir -p "$scratch/dark"
cat > "$scratch/dark/kdeglobals" <<'COLOURS'
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252
[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252
[Colors:View]
BackgroundNormal=35,38,41
ForegroundNormal=252,252,252
ForegroundInactive=161,169,177
ForegroundLink=29,153,243
ForegroundVisited=155,89,182
[Colors:Window]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252
ForegroundInactive=161,169,177
ForegroundLink=29,153,243
ForegroundVisited=155,89,182
COLOURS

shoot() { # NAME [ENV...]
  local name="$1"
  shift
  mkdir -m 700 -p "$scratch/runtime-$name"
  env -u XDG_CURRENT_DESKTOP "$@" XDG_RUNTIME_DIR="$scratch/runtime-$name" LANG=C.UTF-8 \
    LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="kelvr8.lists.info=true" \
    timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
      "$0" --check MD5SUMS 2> "$1.log" &
      app=$!
      for _ in $(seq 600); do
        grep -q "^kelvr8.lists: verified" "$1.log" && break
        sleep 0.1
      done
      sleep 1
      id="$(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"kelVR8\".*/\1/p" | head -1)"
      import -window "$id" "$1"
      kill -TERM "$app"
      wait "$app" || true' "$program" "$out/$name.png"
  grep "^kelvr8.lists: verified" "$out/$name.png.log"
  rm -f "$out/$name.png.log"
  # No time or tool names in the file: the same window gives the same bytes.
  mogrify -strip "$out/$name.png"
}
shoot main-window
shoot main-window-dark XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 XDG_CONFIG_HOME="$scratch/dark"

read -r width height < <(identify -format '%w %h\n' "$out/main-window.png")
sed -i -E "s|(<image type=\"source\") width=\"[^\"]*\" height=\"[^\"]*\"|\1 width=\"$width\" height=\"$height\"|" \
  "$root/resources/org.kelvr8.kelvr8.metainfo.xml"
echo "screenshots: $out/main-window.png $out/main-window-dark.png (${width}x$height)"
