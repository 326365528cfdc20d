#!/usr/bin/env bash
# Installs the Debian 12 packages that kelVR8 needs for the given purposes.
# Packages already present are skipped; safe to re-run.
#   scripts/install-deps.sh [GROUP...]     (no group: all of them)
# Groups:
#   run      build the program and run it (Qt's platform headers tell
#            whether the desktop offers its own file dialog)
#   test     the tests: headless, under a virtual X server and a headless
#            Wayland compositor (weston), GTK's file dialog through Qt's
#            GTK platform theme, their peers (the digest tools the newer
#            engines are checked against), ccache,
#            and the Noto fonts that many desktops have (their monospace
#            font is not fixed-pitch as a whole)
#   bench    the benchmarks and their yardsticks
#   fuzz     the libFuzzer targets (clang-14) and the sanitizers' symbolizer
#   desktop  validating the installed desktop files
#   package  building the Debian package and checking it
#   windows  the 64-bit Windows build (scripts/windows.sh): MinGW-w64, Wine
#            for its tests, NSIS for its installer; its prefixes' sources
# A group needs the packages of "run" as well; ask for both.
set -euo pipefail

declare -A groups=(
  [run]="build-essential cmake ninja-build pkg-config
         qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libgl-dev libxcb1-dev libssl-dev
         qt6-tools-dev qt6-l10n-tools qt6-translations-l10n python3
         qt6-qpa-plugins qt6-wayland libqt6svg6 libssl3 fonts-dejavu-core
         libxxhash-dev libxxhash0"
  [test]="xvfb xauth x11-apps x11-utils imagemagick ccache weston
          qt6-gtk-platformtheme dbus
          coreutils util-linux strace openssl clang-format fonts-noto-mono fonts-noto-core openbox
          b3sum cksfv rhash xxhash"
  [bench]="libbenchmark-dev libssl-dev hyperfine coreutils openssl
           b3sum cksfv rhash xxhash vmtouch util-linux bc xclip
           dbus at-spi2-core python3-pyatspi linux-perf"
  [fuzz]="clang clang-14 libclang-rt-14-dev llvm-14"
  [desktop]="desktop-file-utils appstream shared-mime-info xdg-utils"
  [package]="dpkg-dev fakeroot file lintian"
  [windows]="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 nsis
             xz-utils xvfb xauth x11-utils xdotool imagemagick dpkg-dev"
)
order=(run test bench fuzz desktop package windows)

wanted=("$@")
if [ ${#wanted[@]} -eq 0 ]; then
  wanted=("${order[@]}")
fi

packages=()
for group in "${wanted[@]}"; do
  if [ -z "${groups[$group]+set}" ]; then
    echo "install-deps.sh: unknown group '$group' (groups: ${order[*]})" >&2
    exit 2
  fi
  # Word splitting is wanted here: a group is a list of names.
  # shellcheck disable=SC2206
  packages+=(${groups[$group]})
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# A package named by two groups is installed once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
