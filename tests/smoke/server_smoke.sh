#!/usr/bin/env bash
# The shared server script: two runs at once each get a server of their own on their own port,
# and a scripted game run whose wait step never sees its line fails at the wait's frame cap.
# Usage: server_smoke.sh PATH_TO_KORVANE_SERVER PATH_TO_KORVANE
set -uo pipefail
server=${1:?server program}
exe=${2:?program}
here="$(cd "$(dirname "$0")" && pwd)"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Each run answers with its server's address once the port takes a connection.
probe='port=${KORVANE_SERVER_URL##*:}; for _ in $(seq 1 50); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && { echo "$KORVANE_SERVER_URL"; sleep 1; exit 0; }; sleep 0.1; done; exit 1'
"$here/with_server.sh" "$server" bash -c "$probe" >"$dir/a.txt" 2>&1 &
a=$!
"$here/with_server.sh" "$server" bash -c "$probe" >"$dir/b.txt" 2>&1 &
b=$!
wait $a || { cat "$dir/a.txt"; echo "SMOKE: the first run failed"; exit 1; }
wait $b || { cat "$dir/b.txt"; echo "SMOKE: the second run failed"; exit 1; }
url_a=$(grep -E '^wss://' "$dir/a.txt")
url_b=$(grep -E '^wss://' "$dir/b.txt")
if [ -z "$url_a" ] || [ "$url_a" = "$url_b" ]; then echo "SMOKE: the runs did not get servers of their own ($url_a, $url_b)"; exit 1; fi

# A wait for a line that never comes ends the run with a failure, long before its frame limit.
echo '[{"frame": 2, "type": "wait", "text": "a line nobody logs", "frames": 30}]' >"$dir/script.json"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 "$here/with_server.sh" "$server" \
  "$exe" --headless --frames 3000 --dt 0.0166667 --documents "$dir/documents" --script "$dir/script.json" >"$dir/game.txt" 2>&1
rc=$?
if [ $rc -eq 0 ]; then cat "$dir/game.txt"; echo "SMOKE: a run whose wait never ended passed"; exit 1; fi
grep -qF "no line holding a line nobody logs came" "$dir/game.txt" || { cat "$dir/game.txt"; echo "SMOKE: the wait's failure was not logged"; exit 1; }
echo "SMOKE: ok"
