#!/usr/bin/env bash
# Builds PlayerMivo and the local store service, starts the service on a free
# port of 127.0.0.1 and runs the program against it. Everything the demo keeps
# (the store's database, the program's settings, database, cache and videos)
# lives under ./run-data, never in the user's own folders. The service stops
# when the program exits.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
BUILD="${BUILD_DIR:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target PlayerMivo localstore

RUN="$ROOT/run-data"
mkdir -p "$RUN/store" "$RUN/data" "$RUN/config" "$RUN/cache" "$RUN/documents" "$RUN/runtime"
chmod 700 "$RUN/runtime"
export XDG_DATA_HOME="$RUN/data" XDG_CONFIG_HOME="$RUN/config" XDG_CACHE_HOME="$RUN/cache"
export XDG_DOCUMENTS_DIR="$RUN/documents" XDG_RUNTIME_DIR="$RUN/runtime"
# The documents folder is also read from user-dirs.dirs.
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$RUN/documents" > "$RUN/config/user-dirs.dirs"
# Nothing of the demo goes past loopback.
export no_proxy="*" NO_PROXY="*"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
# The embedded web view makes no background connections of its own.
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --no-first-run ${QTWEBENGINE_CHROMIUM_FLAGS:-}"

SETTINGS="$RUN/data/Zelvane/PlayerMivo/PlayerMivo.ini"
mkdir -p "$(dirname "$SETTINGS")"
STORE_OUT="$RUN/store/localstore.out"
: > "$STORE_OUT"
"$BUILD/bin/localstore" --port 0 --data "$RUN/store" --write-client-settings "$SETTINGS" \
    > "$STORE_OUT" 2> "$RUN/store/localstore.log" &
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
