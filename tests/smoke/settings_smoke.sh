#!/usr/bin/env bash
# Runs the real desktop program headless over the colony, shoots the HUD with its settings button
# in the top-left corner, taps the button and shoots the settings popup over the colony. Checks
# that the tap opened the popup and that nothing logged an error; the two pictures are kept under
# build/screenshots/ui/ for a person to look at. The pictures are read back by png_pixel.py: the
# button's icon in the corner, and the popup's body (its placeholder's dark blue) over the colony.
# Usage: settings_smoke.sh PATH_TO_KORVANE SCREENSHOT_DIR
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots"
source "$(dirname "$0")/new_game.sh"
# Window pixels of the 1136 x 640 desktop window: the middle of the settings button, once the new
# game's opening has been tapped through.
ready=$((NEW_GAME_READY * 60))
cat >"$dir/steps.json" <<JSON
[$(new_game_intro 60)
 {"frame": $ready, "type": "screenshot", "path": "$shots/settings_button.png"},
 {"frame": $((ready + 10)), "type": "tap", "x": 36, "y": 40},
 {"frame": $((ready + 60)), "type": "screenshot", "path": "$shots/settings_popup.png"}]
JSON
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 "$exe" --headless --frames $((ready + 70)) --dt 0.0166667 \
  --script "$dir/steps.json" --documents "$dir/documents" >"$dir/out.txt" 2>&1
rc=$?
cat "$dir/out.txt"
if [ $rc -ne 0 ]; then echo "SETTINGS SMOKE: exit code $rc"; exit 1; fi
if grep -q " ERROR: " "$dir/out.txt"; then echo "SETTINGS SMOKE: errors were logged"; exit 1; fi
for f in settings_button settings_popup; do
  if [ ! -s "$shots/$f.png" ]; then echo "SETTINGS SMOKE: no screenshot $f"; exit 1; fi
done
pixel() { python3 "$(dirname "$0")/png_pixel.py" "$shots/$1.png" "$2" "$3"; }
body="28 44 68"
if [ "$(pixel settings_button 40 62)" != "138 154 176" ]; then echo "SETTINGS SMOKE: no settings button in the corner"; exit 1; fi
if [ "$(pixel settings_button 300 200)" = "$body" ]; then echo "SETTINGS SMOKE: a popup before the tap"; exit 1; fi
if [ "$(pixel settings_popup 300 200)" != "$body" ]; then echo "SETTINGS SMOKE: the tap did not open the settings popup"; exit 1; fi
echo "SETTINGS SMOKE: ok"
