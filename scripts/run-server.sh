#!/usr/bin/env bash
# Builds the game server and runs it on loopback over TLS (wss://127.0.0.1:8001). On first run it
# makes a self-signed certificate for 127.0.0.1 and localhost under $RUN_DIR, which the game
# trusts through KORVANE_NET_CA_FILE=$RUN_DIR/cert.pem. Extra arguments go to the server
# (--port N, --config FILE, ...); stop it with Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUN_DIR=${RUN_DIR:-$BUILD_DIR/server-run}
# scripts/run-game.sh has installed and built everything already when it sets SKIP_BUILD.
if [ -z "${SKIP_BUILD:-}" ]; then
  bash scripts/install-deps.sh
  export CCACHE_BASEDIR="$(pwd)"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target korvane-server
fi
mkdir -p "$RUN_DIR"
if [ ! -s "$RUN_DIR/cert.pem" ] || [ ! -s "$RUN_DIR/key.pem" ]; then
  echo "making a self-signed loopback certificate in $RUN_DIR"
  (umask 077 && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 825 \
    -subj "/CN=localhost" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    -keyout "$RUN_DIR/key.pem" -out "$RUN_DIR/cert.pem" 2>/dev/null)
fi
exec "$BUILD_DIR/bin/korvane-server" --address 127.0.0.1 --port "${PORT:-8001}" \
  --cert "$RUN_DIR/cert.pem" --key "$RUN_DIR/key.pem" \
  --database "$RUN_DIR/korvane-server.db" --config server/config/server-config.json \
  --items bundle/config/items.json "$@"
