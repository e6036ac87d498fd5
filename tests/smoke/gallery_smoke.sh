#!/usr/bin/env bash
# Opens the panel kit's demonstration gallery in the real desktop program (--_NUI_TEST), taps the
# "dragtest" entry, taps the scene's "clickable" square and goes back to the menu; then opens
# "scroller", flings a square and shoots it while it springs back. Checks that the square
# answered, that nothing logged an error, and that two runs of the same script with a fixed step
# draw the same picture. The gallery opens over a new game, whose first tutorial step would let
# only its own labels take touches, so the run switches the tutorial off (_UNLOCKED).
# Usage: gallery_smoke.sh PATH_TO_KORVANE
set -uo pipefail
exe=${1:?program}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/new_game.sh"
# Window pixels of the 1136 x 640 desktop window: the "dragtest" entry of the menu grid, the
# scene's "clickable" square, the Back button, the "scroller" entry, its first scroll area.
steps() {
  cat <<JSON
[$(login_wait 60)
 {"frame": 300, "type": "tap", "x": 726, "y": 360},
 {"frame": 340, "type": "tap", "x": 362, "y": 320},
 {"frame": 370, "type": "tap", "x": 1111, "y": 25},
 {"frame": 400, "type": "tap", "x": 418, "y": 333},
 {"frame": 420, "type": "down", "x": 284, "y": 320},
 {"frame": 422, "type": "move", "x": 284, "y": 360},
 {"frame": 424, "type": "move", "x": 284, "y": 400},
 {"frame": 426, "type": "up", "x": 284, "y": 400},
 {"frame": 436, "type": "screenshot", "path": "$1"}]
JSON
}
run() {
  steps "$dir/shot$1.png" >"$dir/steps$1.json"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 "$exe" --headless --frames 440 --dt 0.0166667 \
    --script "$dir/steps$1.json" --documents "$dir/documents$1" --_NUI_TEST --_UNLOCKED >"$dir/out$1.txt" 2>&1
}
run 1
rc=$?
cat "$dir/out1.txt"
if [ $rc -ne 0 ]; then echo "GALLERY SMOKE: exit code $rc"; exit 1; fi
if ! grep -qF "draggable panel was clicked!" "$dir/out1.txt"; then
  echo "GALLERY SMOKE: the gallery did not open the scene, or the scene did not answer the tap"; exit 1
fi
if grep -q " ERROR: " "$dir/out1.txt"; then echo "GALLERY SMOKE: errors were logged"; exit 1; fi
if [ ! -s "$dir/shot1.png" ]; then echo "GALLERY SMOKE: no screenshot"; exit 1; fi
run 2 || { echo "GALLERY SMOKE: the second run failed"; exit 1; }
if ! cmp -s "$dir/shot1.png" "$dir/shot2.png"; then
  echo "GALLERY SMOKE: two runs of one script drew different pictures"; exit 1
fi
echo "GALLERY SMOKE: ok"
