#!/usr/bin/env bash
# Builds the Debian package of the suite, keepsake_VERSION_ARCH.deb, in
# build-package/ (or the directory given), with Debian's hardening flags, and
# prints its path on the last line.
#
# usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
out=${1:-$top/build-package}
jobs=$(nproc)
((jobs > 8)) && jobs=8

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake reads the flags from the environment when it first configures a
# build tree; the preprocessor's flags (_FORTIFY_SOURCE) go with the
# compiler's.
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
# Manual pages dated by the commit, so that one commit gives one package.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]] && git -C "$top" rev-parse HEAD >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi

cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZR_TESTS=OFF -DZR_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$out" -j "$jobs"
rm -f "$out"/keepsake_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/keepsake_*.deb)
echo "$deb"
