#!/usr/bin/env bash
# Runs one test program in a private home: HOME and the XDG folders point into a
# fresh temporary folder, so the program's settings, database and videos never
# touch the user's own. Mode "offscreen" uses Qt's offscreen platform; mode
# "xvfb" starts a private X server for tests that need real windows.
set -u
mode="$1"; shift
tmp="$(mktemp -d /tmp/playermivo-test.XXXXXX)"
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/runtime" "$tmp/documents"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config"
export XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime"
export XDG_DOCUMENTS_DIR="$tmp/documents"
export TEST_TMP_DIR="$tmp"
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --no-first-run"
# Nothing a test runs may reach past loopback.
export no_proxy="*" NO_PROXY="*"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
# Sanitizer build (PLAYERMIVO_SANITIZED=1, set by ctest): any report fails the
# test. Only third-party libraries are named in the suppression files; the tests
# that start the web engine (PLAYERMIVO_WEB_ENGINE_TEST=1) run without leak checks.
if [ "${PLAYERMIVO_SANITIZED:-0}" = 1 ]; then
  supp="$(cd "$(dirname "$0")" && pwd)/sanitizers"
  engine=""
  # The web engine's own code frees some objects through a base of another
  # size: its tests skip that check and the leak check, nothing else.
  [ "${PLAYERMIVO_WEB_ENGINE_TEST:-0}" = 1 ] && engine="detect_leaks=0:new_delete_type_mismatch=0:"
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_odr_violation=0:strict_init_order=1:check_initialization_order=1:handle_segv=1:allocator_may_return_null=1:${engine}${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  # The sanitizers print the stacks; the test library's own crash dump would
  # wait on a debugger.
  export QTEST_DISABLE_STACK_DUMP=1
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
fi
xpid=""
if [ "$mode" = "xvfb" ]; then
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "PID $!"; wait)
  read -r line <&3; xpid="${line#PID }"
  read -r disp <&3
  export DISPLAY=":$disp" QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi
# The offscreen platform warns at every window it shows or fades: those lines
# would bury a failure in the log, so they are left out of it.
"$@" 2>&1 | grep -v -E '^QWARN  : .*This plugin does not support (setting window opacity|raise\(\)|propagateSizeHints\(\))$'
rc=${PIPESTATUS[0]}
[ -n "$xpid" ] && kill "$xpid" 2>/dev/null
rm -rf "$tmp"
exit $rc
