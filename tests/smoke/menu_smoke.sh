#!/usr/bin/env bash
# Runs the real desktop program headless over the colony and, by scripted taps, opens the build
# shop from the build button, switches it to the Utilities tab, picks the main warehouse's card
# and shoots the preview under its confirm bubble. The three pictures (the build menu, the revealed
# Utilities tab, the placement) are kept under build/screenshots/menu/ for a person to look at and
# read back by png_pixel.py: the build button, the card's dark blue, and the bubble's construct
# and cancel parts over the preview. Nothing may log an error.
# Usage: menu_smoke.sh PATH_TO_KORVANE SCREENSHOT_DIR
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots"
source "$(dirname "$0")/new_game.sh"
# Window pixels of the 1136 x 640 desktop window: the build button, the Utilities tab, the card,
# once the new game's opening has been tapped through.
ready=$((NEW_GAME_READY * 60))
cat >"$dir/steps.json" <<JSON
[$(new_game_intro 60)
 {"frame": $ready, "type": "screenshot", "path": "$shots/build_menu.png"},
 {"frame": $((ready + 10)), "type": "tap", "x": 40, "y": 600},
 {"frame": $((ready + 40)), "type": "tap", "x": 518, "y": 595},
 {"frame": $((ready + 130)), "type": "screenshot", "path": "$shots/shop_utilities.png"},
 {"frame": $((ready + 140)), "type": "tap", "x": 135, "y": 470},
 {"frame": $((ready + 220)), "type": "screenshot", "path": "$shots/placing.png"}]
JSON
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 "$exe" --headless --frames $((ready + 230)) --dt 0.0166667 \
  --script "$dir/steps.json" --documents "$dir/documents" >"$dir/out.txt" 2>&1
rc=$?
cat "$dir/out.txt"
if [ $rc -ne 0 ]; then echo "MENU SMOKE: exit code $rc"; exit 1; fi
if grep -q " ERROR: " "$dir/out.txt"; then echo "MENU SMOKE: errors were logged"; exit 1; fi
for f in build_menu shop_utilities placing; do
  if [ ! -s "$shots/$f.png" ]; then echo "MENU SMOKE: no screenshot $f"; exit 1; fi
done
pixel() { python3 "$(dirname "$0")/png_pixel.py" "$shots/$1.png" "$2" "$3"; }
if [ "$(pixel build_menu 12 575)" != "58 138 74" ]; then echo "MENU SMOKE: no build button"; exit 1; fi
if [ "$(pixel shop_utilities 30 530)" != "36 54 78" ]; then echo "MENU SMOKE: no revealed card on the Utilities tab"; exit 1; fi
if [ "$(pixel build_menu 447 100)" = "58 154 58" ]; then echo "MENU SMOKE: a bubble before the pick"; exit 1; fi
if [ "$(pixel placing 447 100)" != "58 154 58" ]; then echo "MENU SMOKE: no construct part over the preview"; exit 1; fi
if [ "$(pixel placing 521 100)" != "176 58 58" ]; then echo "MENU SMOKE: no cancel part over the preview"; exit 1; fi
echo "MENU SMOKE: ok"
