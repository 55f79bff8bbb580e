#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build build-asan -j "$jobs"
# Each run keeps its temporary files in a directory of its own, so that two
# runs on one machine (two checkouts, two users) never share a test's files.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/keepsake-tests.XXXXXX")
trap 'rm -rf "$run_tmp"' EXIT
chmod 0755 "$run_tmp"  # tests that run as another user reach their files
export TMPDIR=$run_tmp
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"
# The Debian package: built (a release build of its own in build-package/),
# checked by lintian, installed into a scratch root and run from there.
bash tests/e2e/package_test.sh
# The fuzz targets run briefly on every test run.
if [[ -x scripts/fuzz.sh ]]; then
  bash scripts/fuzz.sh 10
fi
