#!/usr/bin/env bash
# Builds and starts the local store service alone, in the foreground.
# Defaults: port 8780 on 127.0.0.1 and its data in ./run-data/store; any option
# of the service can be given (scripts/localstore.sh --help lists them), e.g.
#   scripts/localstore.sh --port 0 --write-client-settings run-data/data/Zelvane/PlayerMivo/PlayerMivo.ini
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
if [ ! -x "$BUILD/bin/localstore" ] || [ "${LOCALSTORE_REBUILD:-1}" = 1 ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build "$BUILD" -j "$(nproc)" --target localstore >/dev/null
fi
args=("$@")
has() { for a in "${args[@]}"; do [ "$a" = "$1" ] && return 0; done; return 1; }
defaults=()
has --port || defaults+=(--port 8780)
has --data || defaults+=(--data "$ROOT/run-data/store")
exec "$BUILD/bin/localstore" "${defaults[@]}" "$@"
