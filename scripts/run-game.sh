#!/usr/bin/env bash
# Installs what is needed, builds the desktop game and the game server, starts the server on
# loopback (wss://127.0.0.1:8001, with a self-signed certificate made on first run) and runs the
# game against it: in a window when a display is there, headless otherwise. Extra arguments go to
# the game (debug switches such as --_DEBUG, --frames N, --screenshot PATH, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
RUN_DIR=${RUN_DIR:-$BUILD_DIR/server-run}
# Paths relative to the checkout, so ccache serves every clone of the project.
export CCACHE_BASEDIR="$(pwd)"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target korvane korvane-server

SKIP_BUILD=1 BUILD_DIR="$BUILD_DIR" RUN_DIR="$RUN_DIR" bash scripts/run-server.sh >"$BUILD_DIR/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  if [ -s "$RUN_DIR/cert.pem" ] && (exec 3<>/dev/tcp/127.0.0.1/8001) 2>/dev/null; then break; fi
  if ! kill -0 "$server" 2>/dev/null; then echo "the game server did not start:"; cat "$BUILD_DIR/server.log"; exit 1; fi
  sleep 0.1
done
echo "game server on wss://127.0.0.1:8001 (log: $BUILD_DIR/server.log)"

export KORVANE_SERVER_URL=wss://127.0.0.1:8001
export KORVANE_NET_CA_FILE="$(pwd)/$RUN_DIR/cert.pem"
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  args=(--headless "${args[@]}")
fi
"$BUILD_DIR/bin/korvane" "${args[@]}"
