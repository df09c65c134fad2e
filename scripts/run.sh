#!/usr/bin/env bash
# Builds PlayerMivo and the local store service, starts the service on a free
# port of 127.0.0.1 and runs the program against it. Everything the demo keeps
# (the store's database, the program's settings, database, cache and videos)
# lives under ./run-data (RUN_DIR), never in the user's own folders. The
# service stops when the program exits.
#
# Run again while its program runs, the script is a second start of that
# program: its argument (a course file or a "mivo:" link) goes to the running
# program, and the running store and settings are left alone. A run that finds
# another run of the same folder still building, or its program closing, waits
# for it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
RUN="${RUN_DIR:-$ROOT/run-data}"

mkdir -p "$RUN/runtime"
chmod 700 "$RUN/runtime"
export XDG_DATA_HOME="$RUN/data" XDG_CONFIG_HOME="$RUN/config" XDG_CACHE_HOME="$RUN/cache"
export XDG_DOCUMENTS_DIR="$RUN/documents" XDG_RUNTIME_DIR="$RUN/runtime"
# Nothing of the demo goes past loopback.
export no_proxy="*" NO_PROXY="*"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
# The embedded web view makes no background connections of its own.
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --no-first-run ${QTWEBENGINE_CHROMIUM_FLAGS:-}"

# One run per folder holds this lock from its start until its program and its
# store have ended (the program keeps it if the script goes first).
exec {RUN_LOCK}>>"$RUN/run.lock"
# The program's single-instance socket answers while the program runs (it
# stops answering as soon as its last window has gone).
INSTANCE_SOCKET="$XDG_RUNTIME_DIR/~Lwomigc~JtppndAaou~.socket"
program_answers() {
  [ -S "$INSTANCE_SOCKET" ] || return 1
  python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(2)
s.connect(sys.argv[1])' "$INSTANCE_SOCKET" 2>/dev/null
}
told=0
until flock -n "$RUN_LOCK"; do
  if program_answers; then
    # A second start: the program hands the argument over and exits.
    exec "$BUILD/bin/PlayerMivo" "$@" {RUN_LOCK}>&-
  fi
  if [ "$told" = 0 ]; then
    echo "Another scripts/run.sh of $RUN is building, starting or closing its program: waiting for it" >&2
    told=1
  fi
  sleep 0.2
done

if [ "${RUN_REBUILD:-1}" = 1 ] || [ ! -x "$BUILD/bin/PlayerMivo" ] || [ ! -x "$BUILD/bin/localstore" ]; then
  "$ROOT/scripts/install-deps.sh"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build "$BUILD" -j "$(nproc)" --target PlayerMivo localstore
fi

mkdir -p "$RUN/store" "$RUN/data" "$RUN/config" "$RUN/cache" "$RUN/documents"
# The documents folder is also read from user-dirs.dirs.
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$RUN/documents" > "$RUN/config/user-dirs.dirs"

SETTINGS="$RUN/data/Zelvane/PlayerMivo/PlayerMivo.ini"
mkdir -p "$(dirname "$SETTINGS")"
STORE_OUT="$RUN/store/localstore.out"
: > "$STORE_OUT"
# The store does not keep the lock: left behind by a killed script, it must
# not make later runs wait.
"$BUILD/bin/localstore" --port 0 --data "$RUN/store" --write-client-settings "$SETTINGS" \
    > "$STORE_OUT" 2> "$RUN/store/localstore.log" {RUN_LOCK}>&- &
STORE_PID=$!
stop_store() { kill "$STORE_PID" 2>/dev/null || true; wait "$STORE_PID" 2>/dev/null || true; }
trap stop_store EXIT

# The service prints "port=N" on its first line once it listens (and has written the settings).
for _ in $(seq 1 100); do
  if grep -q '^publisherKey=' "$STORE_OUT" 2>/dev/null; then break; fi
  if ! kill -0 "$STORE_PID" 2>/dev/null; then
    echo "localstore did not start:" >&2; cat "$RUN/store/localstore.log" >&2; exit 1
  fi
  sleep 0.1
done
PORT="$(sed -n 's/^port=//p' "$STORE_OUT")"
[ -n "$PORT" ] || { echo "localstore did not report its port" >&2; exit 1; }
echo "Local store on http://127.0.0.1:$PORT (sign in as demo / demo1234); data in $RUN"

"$BUILD/bin/PlayerMivo" "$@"
