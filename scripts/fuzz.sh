#!/usr/bin/env bash
# Builds the fuzz targets (the `fuzz` CMake preset: clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every program
# found in build-fuzz/fuzz/.
#
#   scripts/fuzz.sh [SECONDS]
#
# SECONDS (default 10) is the fuzzing time of each target. The targets run
# side by side, as many at once as there are processors, so with up to that
# many targets the whole run takes about SECONDS after the build.
#
# Each target keeps its corpus in build-fuzz/corpus/<target>/ (so that later
# runs start from what earlier ones found) and its log in
# build-fuzz/logs/<target>.log; an input that crashes a target is saved as
# build-fuzz/artifacts/<target>-crash-... The exit code is 0 when no target
# crashed, 1 otherwise (or when the build fails).
#
# Environment: ZR_FUZZ_BUILD_DIR overrides the build directory (its cache
# takes the preset's settings); ZR_FUZZ_JOBS the number of targets run at
# once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

seconds=${1:-10}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 1 )); then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

build=${ZR_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${ZR_FUZZ_JOBS:-$(nproc)}

if [[ "$build" == build-fuzz ]]; then
  cmake --preset fuzz >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZR_FUZZ=ON -DZR_TESTS=OFF \
    -DZR_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi

# Only the fuzz programs and what they link: every output under fuzz/.
mapfile -t targets < <(ninja -C "$build" -t targets all | awk -F: '$1 ~ /^fuzz\/[^\/]+$/ {print $1}' | sort -u)
if (( ${#targets[@]} == 0 )); then
  echo "fuzz.sh: no fuzz targets declared"
  exit 0
fi
cmake --build "$build" --target "${targets[@]##*/}" -j "$(nproc)"

mkdir -p "$build/corpus" "$build/logs" "$build/artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One target: fuzz for the time given; its exit code goes to a file.
run_one() {
  local program=$1 name rc=0
  name=$(basename "$program")
  mkdir -p "$build/corpus/$name"
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$name-" -print_final_stats=1 \
    "$build/corpus/$name" >"$build/logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$build/logs/$name.rc"
}

programs=()
for program in "$build"/fuzz/*; do
  [[ -f "$program" && -x "$program" ]] && programs+=("$program")
done

failed=0
for (( i = 0; i < ${#programs[@]}; i += jobs )); do
  batch=("${programs[@]:i:jobs}")
  for program in "${batch[@]}"; do run_one "$program" & done
  wait
  for program in "${batch[@]}"; do
    name=$(basename "$program")
    rc=$(cat "$build/logs/$name.rc" 2>/dev/null || echo 1)
    if [[ "$rc" == 0 ]]; then
      runs=$(awk '/^stat::number_of_executed_units/ {print $2}' "$build/logs/$name.log")
      echo "fuzz $name: ok (${runs:-?} inputs in ${seconds}s)"
    else
      echo "fuzz $name: FAILED with exit code $rc (log: $build/logs/$name.log)"
      tail -n 40 "$build/logs/$name.log" | sed 's/^/  /'
      failed=1
    fi
  done
done
exit "$failed"
