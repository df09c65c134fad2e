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
xpid=""
if [ "$mode" = "xvfb" ]; then
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "PID $!"; wait)
  read -r line <&3; xpid="${line#PID }"
  read -r disp <&3
  export DISPLAY=":$disp" QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi
"$@"
rc=$?
[ -n "$xpid" ] && kill "$xpid" 2>/dev/null
rm -rf "$tmp"
exit $rc
