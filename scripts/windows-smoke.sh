#!/usr/bin/env bash
# The Windows build's real window under Wine on a virtual X server: the
# installer installs silently, the installed program starts and hashes a
# file, verifies a list, a second launch hands a file over to it and the
# first window lists it, and the uninstaller removes it all again.
# Screenshots of each window go to BUILD/screens.
#   scripts/windows-smoke.sh BUILD     (BUILD: build-windows, made by windows.sh)
set -euo pipefail
build="$(cd "$1" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
setup="$build/kelvr8-$version-win64-setup.exe"
screens="$build/screens"
work="$(mktemp -d)"
export WINEPREFIX="$build/smokeprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
# The smoke run has a prefix of its own, so that an install never mixes with
# the tests' prefix.
rm -rf "$WINEPREFIX"
cp -a "$build/wineprefix" "$WINEPREFIX"
rm -rf "$screens"
mkdir -p "$screens"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
first=""
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null || true
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

fail() { echo "windows smoke: FAILED: $*"; exit 1; }
# Waits for a top-level window whose name is exactly $1; prints its id.
window() {
  local id
  for _ in $(seq 300); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)" || true
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}
shot() { sleep 1; import -window root "$screens/$1.png"; }

installed="$WINEPREFIX/drive_c/Program Files/kelVR8"
timeout 120 "$wine" "$setup" /S
timeout 60 /usr/lib/wine/wineserver -w || true
[ -f "$installed/bin/kelvr8.exe" ] || fail "the installer put no kelvr8.exe into Program Files"
[ -f "$installed/uninstall.exe" ] || fail "no uninstaller"
timeout 30 "$wine" reg query 'HKLM\Software\Classes\.md5sum\OpenWithProgids' | grep -q kelVR8.ChecksumList ||
  fail "no Open with entry for .md5sum lists"
[ -n "$(find "$WINEPREFIX/drive_c" -ipath '*start menu*kelvr8*.lnk' | head -1)" ] || fail "no Start-menu entry"
printf 'a' > "$work/a.txt"
printf 'b' > "$work/b.txt"
# A list as md5sum writes it, one line wrong.
printf '0cc175b9c0f1b6a831c399e269772661  a.txt\n00000000000000000000000000000000  b.txt\n' > "$work/check.md5sum"
# Wine's drive Z: is the root folder.
windowsPath() { local p="$1"; echo "Z:${p//\//\\}"; }
a="$(windowsPath "$work/a.txt")"
b="$(windowsPath "$work/b.txt")"
list="$(windowsPath "$work/check.md5sum")"
program='C:\Program Files\kelVR8\bin\kelvr8.exe'
version_line="$(timeout 60 "$wine" "$program" --version | tr -d '\r')"
[ "$version_line" = "kelVR8 $version" ] || fail "--version says '$version_line'"

# The first launch hashes a; the second hands b over and ends.
"$wine" "$program" "$a" > "$work/first.log" 2>&1 &
first=$!
main="$(window kelVR8)" || fail "the main window did not open"
shot main-window
timeout 60 "$wine" "$program" "$b" > "$work/second.log" 2>&1 || fail "the second launch failed: $(cat "$work/second.log")"
[ "$(xdotool search --onlyvisible --name '^kelVR8$' | wc -l)" = 1 ] || fail "the second launch opened a window of its own"
timeout 60 "$wine" "$program" --check "$list" > "$work/third.log" 2>&1 || fail "the list launch failed: $(cat "$work/third.log")"
# The list's two rows, by their status icons' colours: a matches (green), b
# does not (red). a was hashed first without a reference and shows the grey
# not-compared icon until the list's check has judged its row again, so the
# window is looked at until it shows what the list found. Row n's icon is
# 12 x 12 pixels about 20, 248 + 20 n in the client area; its mean colour
# counts, since the check and cross marks run through its middle.
iconColour() {
  eval "$(xdotool getwindowgeometry --shell "$main")"
  local frame=$(( (WIDTH - 702) / 2 ))
  convert "$screens/main-window-handed-over.png" \
    -crop "12x12+$((X + frame + 14))+$((Y + frame + $1 - 6))" \
    -format '%[fx:int(255*mean.r)] %[fx:int(255*mean.g)]' info:
}
judged=0
for _ in $(seq 30); do
  shot main-window-handed-over
  read -r aRed aGreen <<< "$(iconColour 248)"
  read -r bRed bGreen <<< "$(iconColour 268)"
  if [ "$aGreen" -gt $((aRed + 60)) ] && [ "$bRed" -gt $((bGreen + 60)) ]; then
    judged=1
    break
  fi
done
[ "$judged" = 1 ] || fail "the list's rows do not show a.txt matching (r $aRed g $aGreen) and" \
  "b.txt not matching (r $bRed g $bGreen)"
grep -q "not handed over" "$work/second.log" "$work/third.log" && fail "a hand-off went unanswered"

# The other windows, opened by their buttons (the client area's layout at
# 96 dpi; the X window holds the frame that Wine draws too).
click() {
  eval "$(xdotool getwindowgeometry --shell "$main")"
  local frame=$(( (WIDTH - 702) / 2 ))
  xdotool mousemove --window "$main" $((frame + $1)) $((frame + $2)) click 1
}
click 661 196
if about="$(window About)"; then shot about; xdotool key --window "$about" Escape; else fail "no About box"; fi
click 661 52
if dialog="$(window 'md5 file list')"; then shot list-dialog; xdotool key --window "$dialog" Escape; else fail "no list dialog"; fi
kill "$first" 2>/dev/null || true
first=""
timeout 30 /usr/lib/wine/wineserver -k || true

# The uninstaller runs from a copy of itself in the temporary folder and
# ends at once; the copy is waited for with the prefix's other processes.
timeout 120 "$wine" "C:\\Program Files\\kelVR8\\uninstall.exe" /S
timeout 120 /usr/lib/wine/wineserver -w || true
[ ! -e "$installed" ] || fail "the uninstaller left $(find "$installed" | head -5)"
timeout 30 "$wine" reg query 'HKLM\Software\Classes\.md5sum\OpenWithProgids' 2>/dev/null | grep -q kelVR8 &&
  fail "the uninstaller left the Open with entry"
echo "windows smoke: passed (screenshots in $screens)"
