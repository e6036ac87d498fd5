#!/usr/bin/env bash
# Opens the panel kit's demonstration gallery in the real desktop program (--_NUI_TEST), taps the
# "dragtest" entry, taps the scene's "clickable" square, goes back to the menu, and checks that the
# square answered and that nothing logged an error.
# Usage: gallery_smoke.sh PATH_TO_KORVANE
set -uo pipefail
exe=${1:?program}
out=$(mktemp)
steps=$(mktemp --suffix=.json)
trap 'rm -f "$out" "$steps"' EXIT
# Window pixels of the 1136 x 640 desktop window: the "dragtest" entry of the menu grid, the
# scene's "clickable" square, the Back button.
cat >"$steps" <<'JSON'
[{"frame": 300, "type": "tap", "x": 726, "y": 360},
 {"frame": 340, "type": "tap", "x": 362, "y": 320},
 {"frame": 370, "type": "tap", "x": 1111, "y": 25}]
JSON
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 "$exe" --headless --frames 400 --dt 0.0166667 \
  --script "$steps" --_NUI_TEST >"$out" 2>&1
rc=$?
cat "$out"
if [ $rc -ne 0 ]; then echo "GALLERY SMOKE: exit code $rc"; exit 1; fi
if ! grep -qF "draggable panel was clicked!" "$out"; then
  echo "GALLERY SMOKE: the gallery did not open the scene, or the scene did not answer the tap"; exit 1
fi
if grep -q " ERROR: " "$out"; then echo "GALLERY SMOKE: errors were logged"; exit 1; fi
echo "GALLERY SMOKE: ok"
