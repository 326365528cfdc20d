#!/usr/bin/env bash
# Makes the two MinGW-w64 prefixes of the Windows build from Debian 12's own
# source packages, for a machine without ../shared/mingw:
#   PREFIX/ossl-prefix  OpenSSL 3.0 (libcrypto, libssl as DLLs)
#   PREFIX/qt6          qtbase 6.4.2: Core, Gui, Widgets, Network, Test, ...
#                       as DLLs, the windows/offscreen/minimal platform
#                       plugins, the windowsvista style; no OpenGL, no D-Bus
#   scripts/windows-prefixes.sh PREFIX
# About 30 minutes on two cores. Qt's host tools are Debian's own
# (qt6-base-dev-tools of the same version). Nothing in /etc/apt changes: the
# deb-src entries live in a private apt configuration.
set -euo pipefail
prefix="$(mkdir -p "$1" && cd "$1" && pwd)"

jobs="$(nproc)"
work="$prefix/.src"
mkdir -p "$work"
cd "$work"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
  dpkg-dev g++-mingw-w64-x86-64-posix cmake ninja-build perl python3 \
  qt6-base-dev-tools qt6-base-dev libwine-dev

# A private apt setup that can see Debian's sources: the system's sources
# again, as deb-src.
apt="$work/apt"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial"
for list in /etc/apt/sources.list.d/*.sources; do
  [ -f "$list" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$list" > "$apt/sources.list.d/$(basename "$list")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$apt/sources.list"
else
  : > "$apt/sources.list"
fi
aptopts=(-o "Dir::Etc::sourcelist=$apt/sources.list" -o "Dir::Etc::sourceparts=$apt/sources.list.d"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::archives=$work")
apt-get "${aptopts[@]}" update -qq
# The newest security version of openssl's source is incomplete on the
# mirrors; this one is whole.
apt-get "${aptopts[@]}" source --download-only openssl=3.0.20-1~deb12u2
apt-get "${aptopts[@]}" source --download-only qt6-base=6.4.2+dfsg-10

# OpenSSL, with its assembly.
if [ ! -f "$prefix/ossl-prefix/lib/libcrypto.dll.a" ]; then
  rm -rf openssl-src && mkdir openssl-src
  tar -C openssl-src --strip-components=1 -xf openssl_3.0.20.orig.tar.gz
  (cd openssl-src &&
   ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- shared no-tests \
     --prefix="$prefix/ossl-prefix" --libdir=lib &&
   make -j"$jobs" CC=x86_64-w64-mingw32-gcc-posix &&
   make install_sw)
fi

# qtbase. Debian's source leaves out src/3rdparty/wintab, which the windows
# platform plugin needs for tablet events: the feature is switched off.
if [ ! -f "$prefix/qt6/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  rm -rf qtbase-src qtbase-build && mkdir qtbase-src qtbase-build
  tar -C qtbase-src --strip-components=1 -xf qt6-base_6.4.2+dfsg.orig.tar.xz
  cat > "$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $prefix/ossl-prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
  (cd qtbase-build &&
   ../qtbase-src/configure -prefix "$prefix/qt6" -release -shared -xplatform win32-g++ \
     -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-zstd -qt-zlib \
     -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
     -no-sql-sqlite -openssl-runtime -no-feature-tabletevent -qt-host-path /usr -- \
     -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
     -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
     -DOPENSSL_ROOT_DIR="$prefix/ossl-prefix" &&
   cmake --build . --parallel "$jobs" &&
   cmake --install .)
fi
rm -rf "$work"
touch "$prefix/.made"
echo "windows-prefixes.sh: made $prefix/qt6 and $prefix/ossl-prefix"
