#!/usr/bin/env bash
# Builds the Debian package kelvr8_VERSION_ARCH.deb and checks it with
# lintian. On a fresh Debian 12 machine it first installs what is missing.
#   scripts/package.sh               builds in build-package/
#   scripts/package.sh --from DIR    packs the build in DIR (configured there
#                                    when it is not yet): only the install
#                                    settings change, so a tested build is
#                                    packed without compiling it again
# The .deb lands in the build folder. Install it with
#   sudo apt-get install ./build-package/kelvr8_*.deb
# Two builds of one commit give the same bytes: every time in the package is
# the commit's (SOURCE_DATE_EPOCH, unless set already).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run package

from=""
if [ "${1:-}" = "--from" ]; then
  from="${2:?--from needs a build folder}"
elif [ $# -gt 0 ]; then
  echo "usage: scripts/package.sh [--from BUILD_DIR]" >&2
  exit 2
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2> /dev/null)"; then
    :
  else
    # A tree without git: the date of the changelog's latest entry.
    SOURCE_DATE_EPOCH="$(date -d "$(sed -n 's/^ -- .*>  //p' packaging/changelog | head -1)" +%s)"
  fi
fi
export SOURCE_DATE_EPOCH
# Files made during the build carry the time of the build; in the package
# they carry the commit's.
export QT_RCC_SOURCE_DATE_OVERRIDE="$SOURCE_DATE_EPOCH"

# Debian's own compiler and linker flags (hardening: fortified functions,
# stack protector, read-only relocations bound at start-up; file names in the
# binary relative to the tree).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
install=(-DCMAKE_INSTALL_PREFIX=/usr -DKELVR8_DEB_LAYOUT=ON)
if [ -n "$from" ]; then
  dir="$from"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    # Configured as the tested build is, tests and all (they are not
    # packed): a build configured otherwise links another program.
    cmake --preset default -B "$dir" -DCMAKE_CXX_FLAGS="$cxxflags" \
      -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
  fi
  # Other flags than the package's would be a different program: say so
  # rather than pack it, or silently build it anew.
  configured="$(sed -n 's/^CMAKE_CXX_FLAGS:STRING=//p' "$dir/CMakeCache.txt" | xargs)"
  if [ "$configured" != "$(echo "$cxxflags" | xargs)" ]; then
    echo "package.sh: $dir is built with CXXFLAGS '$configured', not Debian's '$cxxflags';" >&2
    echo "  configure it first with CXXFLAGS and LDFLAGS from dpkg-buildflags, as .ci/run does" >&2
    exit 1
  fi
  cmake -B "$dir" "${install[@]}"
  cmake --build "$dir"
else
  dir=build-package
  # Each run starts from a fresh cache, so that changed flags always take.
  rm -f "$dir/CMakeCache.txt"
  cmake --preset package "${install[@]}" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
  cmake --build --preset package
fi
rm -f "$dir"/kelvr8_*.deb
(cd "$dir" && cpack -G DEB)
deb="$(ls "$dir"/kelvr8_*.deb)"
lintian --fail-on error --display-info "$deb"
echo "built: $deb"
