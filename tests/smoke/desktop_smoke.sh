#!/usr/bin/env bash
# Starts the real desktop program headless for a few hundred frames and checks that it starts up
# in the development environment and exits cleanly.
# Usage: desktop_smoke.sh PATH_TO_KORVANE
set -uo pipefail
exe=${1:?program}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 "$exe" --headless --frames 300 --dt 0.0166667 >"$out" 2>&1
rc=$?
cat "$out"
if [ $rc -ne 0 ]; then echo "SMOKE: exit code $rc"; exit 1; fi
for line in "Starting Korvane (development)" "Bootstrap Complete"; do
  if ! grep -qF "$line" "$out"; then echo "SMOKE: missing start-up line: $line"; exit 1; fi
done
echo "SMOKE: ok"
