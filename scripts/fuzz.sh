#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build folder for FUZZ_SECONDS (60)
# each, all at once, from the committed seed corpus fuzz/corpus/<target>/.
# New inputs go to a scratch folder, never into the source tree; an input that
# crashes a target is copied into its seed corpus (commit it as a regression
# case) and the run fails.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
FUZZ_BUILD="${1:-$ROOT/build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
WORK="$(mktemp -d /tmp/playermivo-fuzz.XXXXXX)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
# The same third-party suppressions as the sanitizer test run.
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/tests/sanitizers/ubsan.supp}"
export QT_QPA_PLATFORM=offscreen
pids=()
names=()
for binary in "$FUZZ_BUILD"/fuzz/fuzz_*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  name="$(basename "$binary")"
  seeds="$ROOT/fuzz/corpus/$name"
  mkdir -p "$WORK/$name/corpus" "$WORK/$name/artifacts" "$seeds"
  "$binary" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$WORK/$name/artifacts/" "$WORK/$name/corpus" "$seeds" \
      > "$WORK/$name/log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  name="${names[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$WORK/$name/log")"
    echo "$name: no finding ($runs runs in ${SECONDS_EACH} s)"
  else
    status=1
    echo "$name: FOUND A FAULT"
    tail -n 60 "$WORK/$name/log"
    for crash in "$WORK/$name/artifacts"/*; do
      [ -e "$crash" ] || continue
      cp "$crash" "$ROOT/fuzz/corpus/$name/regression-$(basename "$crash")"
      echo "  input kept as fuzz/corpus/$name/regression-$(basename "$crash")"
    done
  fi
done
[ "$status" -eq 0 ] && rm -rf "$WORK" || echo "logs in $WORK"
exit $status
