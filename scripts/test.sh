#!/usr/bin/env bash
# Builds PlayerMivo with its tests and runs every check; .ci/run runs the same.
#
#   normal  build/        RelWithDebInfo: the unit suite (ctest)
#   e2e     build/        the end-to-end cases (ctest -L e2e): the real program
#                         and localstore under a private Xvfb, real input
#   asan    build-asan/   AddressSanitizer + UndefinedBehaviorSanitizer build,
#                         the whole unit suite under it
#   fuzz    build-fuzz/   libFuzzer targets (clang), each run for FUZZ_SECONDS
#
# CHECKS="normal e2e" (for example) runs only some parts; extra arguments go to
# every ctest run. Each part's time is printed at the end. The exit status is
# non-zero when any part failed.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh" || exit 1
BUILD="${BUILD_DIR:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"
CHECKS="${CHECKS:-normal e2e asan fuzz}"
export CCACHE_BASEDIR="$ROOT"
CMAKE_COMMON=(-G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

failed=()
times=()
run_part() {
  local name="$1"; shift
  local start=$SECONDS
  echo "==== $name"
  if "$@"; then
    times+=("$name: $((SECONDS - start)) s")
  else
    times+=("$name: $((SECONDS - start)) s (FAILED)")
    failed+=("$name")
    return 1
  fi
}
wants() { [[ " $CHECKS " == *" $1 "* ]]; }

normal_build() {
  cmake -S "$ROOT" -B "$BUILD" "${CMAKE_COMMON[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$BUILD" -j "$JOBS"
}
normal_tests() { (cd "$BUILD" && ctest --output-on-failure -j "$JOBS" --timeout 300 -LE e2e "$@"); }
e2e_tests() { (cd "$BUILD" && ctest --output-on-failure -j "$JOBS" --timeout 300 -L e2e "$@"); }
# Debug with -O1 (set by the option): exact stacks at a bearable speed.
asan_build() {
  cmake -S "$ROOT" -B "$BUILD-asan" "${CMAKE_COMMON[@]}" -DCMAKE_BUILD_TYPE=Debug -DPLAYERMIVO_SANITIZE=ON >/dev/null &&
    cmake --build "$BUILD-asan" -j "$JOBS"
}
asan_tests() { (cd "$BUILD-asan" && ctest --output-on-failure -j "$JOBS" --timeout 300 "$@"); }
fuzz_build() {
  CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$BUILD-fuzz" "${CMAKE_COMMON[@]}" -DCMAKE_BUILD_TYPE=Debug \
      -DPLAYERMIVO_FUZZ=ON >/dev/null &&
    cmake --build "$BUILD-fuzz" -j "$JOBS" --target fuzzers
}
fuzz_run() { "$ROOT/scripts/fuzz.sh" "$BUILD-fuzz"; }

if wants normal || wants e2e; then
  if run_part "normal build" normal_build; then
    wants normal && run_part "normal tests" normal_tests "$@"
    wants e2e && run_part "e2e tests" e2e_tests "$@"
  fi
fi
if wants asan; then
  run_part "asan build" asan_build && run_part "asan tests" asan_tests "$@"
fi
if wants fuzz; then
  run_part "fuzz build" fuzz_build && run_part "fuzz run" fuzz_run
fi

echo "==== times"
printf '  %s\n' "${times[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all checks passed"
