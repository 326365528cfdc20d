#!/usr/bin/env bash
# Builds the Debian package build-package/kelvr8_VERSION_ARCH.deb and checks
# it with lintian. On a fresh Debian 12 machine it first installs what is
# missing. Install the result with
#   sudo apt-get install ./build-package/kelvr8_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run package

# Debian's own compiler and linker flags (hardening: fortified functions,
# stack protector, read-only relocations bound at start-up).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
# Each run starts from a fresh cache, so that changed flags always take.
rm -f build-package/CMakeCache.txt
cmake --preset package -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build --preset package
rm -f build-package/kelvr8_*.deb
cpack --preset package
deb="$(ls build-package/kelvr8_*.deb)"
lintian --fail-on error --display-info "$deb"
echo "built: $deb"
