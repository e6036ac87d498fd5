#!/usr/bin/env bash
# Runs the real desktop program headless twice with a cutscene played once the game has loaded:
# the opening cutscene with its first page, tapped through and ended on its button, and the
# cutscene after the first space battle, whose last stage is a two-page dialogue changing speaker
# (the ship's AI on the right, then the captain on the left in a fresh box). Checks that nothing
# logged an error and reads the speakers' placeholder colours back from the pictures, which are
# kept under build/screenshots/speech/ for a person to look at.
# Usage: dialog_smoke.sh PATH_TO_KORVANE SCREENSHOT_DIR
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots"
source "$(dirname "$0")/new_game.sh"
# Window pixels of the 1136 x 640 desktop window: the middle, and the intro's continue button.
cat >"$dir/intro.json" <<JSON
[$(login_wait 60)
 {"frame": 300, "type": "screenshot", "path": "$shots/intro_first_page.png"},
 {"frame": 310, "type": "tap", "x": 568, "y": 320},
 {"frame": 330, "type": "tap", "x": 857, "y": 150},
 {"frame": 430, "type": "screenshot", "path": "$shots/intro_ended.png"}]
JSON
cat >"$dir/battle.json" <<JSON
[$(login_wait 60)
 {"frame": 310, "type": "tap", "x": 568, "y": 320},
 {"frame": 320, "type": "tap", "x": 568, "y": 320},
 {"frame": 450, "type": "screenshot", "path": "$shots/dialog_first_speaker.png"},
 {"frame": 460, "type": "tap", "x": 568, "y": 320},
 {"frame": 470, "type": "tap", "x": 568, "y": 320},
 {"frame": 560, "type": "screenshot", "path": "$shots/dialog_second_speaker.png"}]
JSON
run() {
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 "$exe" --headless --frames "$2" --dt 0.0166667 \
    --script "$dir/$3.json" --documents "$dir/documents_$3" "--_PLAY_CUTSCENE=$1" >"$dir/$3.txt" 2>&1
  local rc=$?
  cat "$dir/$3.txt"
  if [ $rc -ne 0 ]; then echo "DIALOG SMOKE: exit code $rc"; exit 1; fi
  if grep -q " ERROR: " "$dir/$3.txt"; then echo "DIALOG SMOKE: errors were logged"; exit 1; fi
}
run ftue_space_intro 440 intro
run ftue_post_space_battle 570 battle
for f in intro_first_page intro_ended dialog_first_speaker dialog_second_speaker; do
  if [ ! -s "$shots/$f.png" ]; then echo "DIALOG SMOKE: no screenshot $f"; exit 1; fi
done
pixel() { python3 "$(dirname "$0")/png_pixel.py" "$shots/$1.png" "$2" "$3"; }
captain="58 90 138"
ai="74 74 122"
if [ "$(pixel intro_first_page 300 300)" != "$captain" ]; then echo "DIALOG SMOKE: the intro's first page shows no captain"; exit 1; fi
if [ "$(pixel intro_ended 300 300)" = "$captain" ]; then echo "DIALOG SMOKE: the intro did not end"; exit 1; fi
if [ "$(pixel dialog_first_speaker 835 300)" != "$ai" ]; then echo "DIALOG SMOKE: no AI on the right"; exit 1; fi
if [ "$(pixel dialog_first_speaker 300 300)" = "$captain" ]; then echo "DIALOG SMOKE: the captain shows too early"; exit 1; fi
if [ "$(pixel dialog_second_speaker 300 300)" != "$captain" ]; then echo "DIALOG SMOKE: no captain on the left"; exit 1; fi
if [ "$(pixel dialog_second_speaker 835 300)" = "$ai" ]; then echo "DIALOG SMOKE: the AI's box stayed"; exit 1; fi
echo "DIALOG SMOKE: ok"
