#!/usr/bin/env bash
# Starts the real desktop program headless for a few hundred frames and checks that it starts up
# in the development environment without errors, draws a frame and exits cleanly.
# Usage: desktop_smoke.sh PATH_TO_KORVANE
set -uo pipefail
exe=${1:?program}
out=$(mktemp)
shot=$(mktemp --suffix=.png)
trap 'rm -f "$out" "$shot"' EXIT
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 "$exe" --headless --frames 300 --dt 0.0166667 \
  --screenshot "$shot" >"$out" 2>&1
rc=$?
cat "$out"
if [ $rc -ne 0 ]; then echo "SMOKE: exit code $rc"; exit 1; fi
for line in "Starting Korvane (development)" "Bootstrap Complete"; do
  if ! grep -qF "$line" "$out"; then echo "SMOKE: missing start-up line: $line"; exit 1; fi
done
# A flat screen compresses to a few hundred bytes; the loading screen with its text does not.
size=$(stat -c %s "$shot" 2>/dev/null || echo 0)
if [ "$size" -lt 4000 ]; then echo "SMOKE: the screenshot is missing or blank ($size bytes)"; exit 1; fi
if grep -q " ERROR: " "$out"; then echo "SMOKE: the start-up logged errors"; exit 1; fi
echo "SMOKE: ok"
