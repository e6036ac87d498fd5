#!/usr/bin/env bash
# Runs a command against the project's game server on loopback, started for this run alone: a
# fresh database and a self-signed certificate in the run's own folder, a port the system picks
# (--port 0, read back from --port-file), so runs at once never share a server. The command finds
# the server through KORVANE_SERVER_URL and trusts its certificate through KORVANE_NET_CA_FILE;
# the command may read the server's database (KORVANE_SERVER_DATABASE) to check what it stored;
# the server is stopped when the command ends, and the command's exit code is the script's.
# WITH_SERVER_SETTINGS, when set, names a settings file for the server alone (its
# KORVANE_SETTINGS_FILE), e.g. the social checks of a local verifier stub (verifier_stub.py).
# Usage: with_server.sh PATH_TO_KORVANE_SERVER COMMAND [ARGS...]
set -uo pipefail
server=${1:?server program}
shift
here="$(cd "$(dirname "$0")/../.." && pwd)"
run=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$run"
}
trap cleanup EXIT
(umask 077 && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj "/CN=localhost" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
  -keyout "$run/key.pem" -out "$run/cert.pem" 2>/dev/null) || { echo "SERVER: no certificate could be made"; exit 1; }
server_env=()
[ -n "${WITH_SERVER_SETTINGS:-}" ] && server_env=(env KORVANE_SETTINGS_FILE="$WITH_SERVER_SETTINGS")
"${server_env[@]}" "$server" --address 127.0.0.1 --port 0 --port-file "$run/port" \
  --cert "$run/cert.pem" --key "$run/key.pem" --database "$run/server.db" \
  --config "$here/server/config/server-config.json" --items "$here/bundle/config/items.json" \
  >"$run/server.log" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  [ -s "$run/port" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$run/port" ]; then
  echo "SERVER: the server did not start"; cat "$run/server.log"; exit 1
fi
port=$(tr -dc '0-9' <"$run/port")
export KORVANE_SERVER_URL="wss://127.0.0.1:$port"
export KORVANE_NET_CA_FILE="$run/cert.pem"
export KORVANE_SERVER_DATABASE="$run/server.db"
echo "SERVER: running on port $port"
"$@"
rc=$?
exit $rc
