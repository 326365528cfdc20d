#!/usr/bin/env bash
# Builds kelVR8 for 64-bit Windows from the same sources and CMake project
# (preset "windows", MinGW-w64), then the zip and the NSIS installer:
#   build-windows/kelvr8-VERSION-win64.zip
#   build-windows/kelvr8-VERSION-win64-setup.exe
#   scripts/windows.sh [--test] [--smoke]
#     --test   also runs the unit and window tests through Wine (ctest)
#     --smoke  also runs the real program under Wine on Xvfb (scripts/windows-smoke.sh)
# Qt 6.4.2 and OpenSSL 3.0 for MinGW come from ../shared/mingw when it is
# there (its SHA256SUMS checked); otherwise scripts/windows-prefixes.sh makes
# them from Debian's source packages (half an hour on two cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
run_tests=0
run_smoke=0
for arg in "$@"; do
  case "$arg" in
    --test) run_tests=1 ;;
    --smoke) run_smoke=1 ;;
    *) echo "windows.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

./scripts/install-deps.sh run windows

build="$root/build-windows"
prefix="$build/prefix"
mkdir -p "$build"

# The prepared prefixes: ../shared/mingw beside the checkout (or beside the
# main checkout of a worktree), or KELVR8_MINGW_PREFIXES.
prepared=""
for candidate in "${KELVR8_MINGW_PREFIXES:-}" "$root/../shared/mingw" "$root/../../shared/mingw"; do
  if [ -n "$candidate" ] && [ -f "$candidate/SHA256SUMS" ]; then
    prepared="$(cd "$candidate" && pwd)"
    break
  fi
done
if [ -n "$prepared" ]; then
  stamp="$prefix/.sha256sums"
  if ! cmp -s "$prepared/SHA256SUMS" "$stamp" 2>/dev/null || [ ! -d "$prefix/qt6" ] ||
     [ ! -d "$prefix/ossl-prefix" ]; then
    (cd "$prepared" && sha256sum --quiet -c SHA256SUMS)
    rm -rf "$prefix"
    mkdir -p "$prefix"
    tar -C "$prefix" -xf "$prepared/qt6-6.4.2-mingw64-shared.tar.xz"
    tar -C "$prefix" -xf "$prepared/ossl-3.0.20-mingw64.tar.xz"
    cp "$prepared/SHA256SUMS" "$stamp"
  fi
elif [ ! -f "$prefix/.made" ]; then
  ./scripts/windows-prefixes.sh "$prefix"
fi

# xxHash is used as its header alone here: Debian's, the Linux build's own.
mkdir -p "$prefix/xxhash/include"
cp -u /usr/include/xxhash.h /usr/include/xxh3.h /usr/include/xxh_x86dispatch.h "$prefix/xxhash/include/"

# The MinGW runtime's DLLs, which every program and Qt itself import.
runtime="$build/runtime"
mkdir -p "$runtime"
gccdir="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
  cp -u "$gccdir/$dll" "$runtime/"
done
cp -u /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$runtime/"

cmake --preset windows
nice cmake --build --preset windows

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="kelvr8-$version-win64"
stage="$build/stage/$name"
rm -rf "$build/stage"
mkdir -p "$stage/bin/platforms" "$stage/bin/styles" "$stage/bin/imageformats" \
         "$stage/share/kelvr8/translations" "$stage/share/doc/kelVR8"

# The DLLs a file imports, found in the prefixes and the runtime folder,
# recursively; the system's own (KERNEL32, USER32, ...) are not there.
search=("$prefix/qt6/bin" "$prefix/ossl-prefix/bin" "$runtime")
declare -A copied=()
deploy() {
  local file="$1" dll dir
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -n "${copied[${dll,,}]+set}" ] && continue
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        copied[${dll,,}]=1
        cp "$dir/$dll" "$stage/bin/"
        deploy "$dir/$dll"
        break
      fi
    done
  done
}
cp "$build/app/kelvr8.exe" "$stage/bin/"
cp "$prefix/qt6/plugins/platforms/qwindows.dll" "$stage/bin/platforms/"
cp "$prefix/qt6/plugins/styles/qwindowsvistastyle.dll" "$stage/bin/styles/"
cp "$prefix/qt6/plugins/imageformats/qico.dll" "$stage/bin/imageformats/"
for file in "$stage/bin/kelvr8.exe" "$stage"/bin/*/*.dll; do
  deploy "$file"
done
cp "$build"/app/kelvr8_*.qm "$stage/share/kelvr8/translations/"
cp LICENSE "$stage/share/doc/kelVR8/LICENSE.txt"
find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded

# Stored with the stage folder's name as its top folder.
rm -f "$build/$name.zip"
(cd "$build/stage" && cmake -E tar cf "$build/$name.zip" --format=zip "$name")

makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$build/$name-setup.exe" \
  -DLICENSE="$root/LICENSE" -DICON="$root/resources/kelvr8.ico" packaging/windows/kelvr8.nsi
ls -l "$build/$name.zip" "$build/$name-setup.exe"

if [ "$run_tests" = 1 ] || [ "$run_smoke" = 1 ]; then
  ./scripts/wineprefix.sh "$build/wineprefix"
fi
if [ "$run_tests" = 1 ]; then
  ctest --preset windows
fi
if [ "$run_smoke" = 1 ]; then
  ./scripts/windows-smoke.sh "$build"
fi
