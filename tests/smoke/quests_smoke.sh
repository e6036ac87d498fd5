#!/usr/bin/env bash
# A new game through its opening quests in the real desktop program, headless, on a fixed frame
# step, from a clean documents folder against the project's server on loopback: mission_new_home
# by the taps of new_game.sh, then mission_friends_and_neighbours by taps on what its arrows point
# at: the captain's line over the colony, the space button under its arrow, the space map and the
# crew's lines on it, up to the step that waits for campaign level 1's button on the space map.
# The script waits with the input script's quest wait for each step before the taps that follow
# it (a frame cap fails the run), so no tap depends on how fast the server answers the login. The
# log's quest lines show each step reached in order; the documents hold the save of the space
# button step's start (the quest stored there, the space button shown, saving off from the space
# map on); a screenshot of each step that shows something new goes to the folder given
# (build/screenshots/quests/). Then the game, stopped on the space map, is started again on the
# same documents and server: it goes on at the space button, and the space map plays again.
# Usage: quests_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots"

fail() { echo "QUESTS SMOKE: $*"; exit 1; }

# run NAME FRAMES [options]: the program on frames of 1/30 s with the script $dir/NAME.json and the
# documents folder $dir/NAME; its output in $dir/NAME.txt.
run() {
  local name=$1 frames=$2
  shift 2
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 600 "$exe" --headless --frames "$frames" --dt 0.0333333 \
    --script "$dir/$name.json" --documents "$dir/$name" "$@" >"$dir/$name.txt" 2>&1
  local rc=$?
  cat "$dir/$name.txt"
  [ $rc -eq 0 ] || fail "the run $name exited $rc"
  grep -q " ERROR: " "$dir/$name.txt" && fail "the run $name logged errors"
  return 0
}
source "$(dirname "$0")/new_game.sh"
battle=mission_friends_and_neighbours
# wait FRAME QUEST STEP: the script holds at FRAME until the quest has reached the step (at most
# 60 s of frames).
wait_step() { echo "{\"frame\": $1, \"type\": \"wait\", \"quest\": \"$2\", \"level\": 1, \"step\": $3, \"frames\": 1800},"; }
# shot FRAME FILE: a screenshot and the quest line of that frame.
shot() { echo "{\"frame\": $1, \"type\": \"screenshot\", \"path\": \"$shots/$2.png\"}, {\"frame\": $1, \"type\": \"quests\"},"; }
tap() { echo "{\"frame\": $1, \"type\": \"tap\", \"x\": $2, \"y\": $3},"; }
# quests NAME FRAME TEXT: the run's quest line of that frame holds the text.
quests() {
  grep -q "Frame $2 quests: .*$3" "$dir/$1.txt" || fail "at frame $2 of $1 the quests are not at: $3 ($(grep "Frame $2 quests" "$dir/$1.txt"))"
}
at_step() { quests "$1" "$2" "$battle level 1/1 step $3/26;"; }

# --- The opening quests ----------------------------------------------------------------------------
{
  echo "["
  new_game_intro 30
  first_quest_placement 30
  shot 150 new_home_1_cutscene
  shot 330 new_home_2_speech
  shot 580 new_home_3_build_arrow
  shot 700 new_home_5_card_arrow
  shot 770 new_home_7_ghost_and_finger
  # Step 1: the captain's line over the colony; a tap goes on.
  wait_step 900 $battle 1
  shot 960 battle_01_line
  # The first tap shows the whole line at once, the second goes on.
  tap 970 568 320
  tap 1000 568 320
  # Step 2: the space button shows at the bottom right under its arrow.
  wait_step 1010 $battle 2
  shot 1040 battle_02_space_button
  tap 1050 1086 590
  # Step 3: the space map opens with the crew's four lines; taps go through them.
  wait_step 1060 $battle 3
  shot 1150 battle_03_space_map_line
  # Two taps a line: the first shows it whole, the second goes on.
  for f in 1160 1180 1200 1220 1240; do tap $f 568 320; done
  shot 1270 battle_03_pirate_line
  for f in 1280 1300 1320; do tap $f 568 320; done
  # Step 4: the space map waits for campaign level 1's button.
  wait_step 1330 $battle 4
  shot 1390 battle_04_space_map
  echo '{"frame": 1400, "type": "quests"}]'
} >"$dir/play.json"
run play 1410
grep -q "quests: $battle level 1/1 step 1/26; completed: mission_new_home" "$dir/play.txt" ||
  fail "the space battle quest did not follow the first one"
at_step play 960 1
at_step play 1040 2
at_step play 1150 3
at_step play 1390 4
# Every step in its order: the quest lines' steps never go back.
python3 - "$dir/play.txt" <<'PY' || fail "the quest lines go back"
import re, sys
steps = [int(m.group(1)) for m in re.finditer(r"quests: mission_friends_and_neighbours level 1/1 step (\d+)/26", open(sys.argv[1]).read())]
sys.exit(0 if steps == sorted(steps) and steps[-1] == 4 else 1)
PY
for f in new_home_1_cutscene new_home_2_speech new_home_3_build_arrow new_home_5_card_arrow new_home_7_ghost_and_finger \
  battle_01_line battle_02_space_button battle_03_space_map_line battle_03_pirate_line battle_04_space_map; do
  [ "$(stat -c %s "$shots/$f.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $f is missing or blank"
done
# The stored game is the one of step 2's start: the quest at the space button with the button shown;
# what the space map's steps granted is not stored (saving is off there).
python3 - "$dir/play/user_data.json" <<'PY' || exit 1
import base64, json, sys
doc = json.loads(base64.b64decode(open(sys.argv[1], "rb").read()))
gc, quests = doc["gameController"], doc["achievements"]
fail = lambda why: sys.exit("QUESTS SMOKE: the last save " + why)
if gc["gameVersioningWrapper"].get("questsVersion") != 3:
    fail("does not run the current quest set: %r" % gc["gameVersioningWrapper"])
if not quests["completedQuests"].get("mission_new_home") or quests["currentQuests"] != ["mission_friends_and_neighbours"]:
    fail("has the quests current %r, completed %r" % (quests["currentQuests"], quests["completedQuests"]))
task = quests["quests"]["mission_friends_and_neighbours"]["levels"][0]["task"]
if task["currentTask"] != 2:
    fail("holds the space battle quest at step %r" % task["currentTask"])
if gc["uiState"].get("space_button") is not True:
    fail("does not show the space button: %r" % gc["uiState"])
if gc.get("player", {}).get("permanentTriggers", {}).get("crashed_ship"):
    fail("holds step 4's trigger")
PY
cp "$dir/play/user_data.json" "$dir/stored_at_step2.json"

# --- Stopped on the space map, started again ------------------------------------------------------
# The run above stopped on the space map (step 4). Started again on the same documents and server,
# the game is at the space button again (step 2), and the space map's lines play again.
cat >"$dir/resume.json" <<JSON
[$(login_wait 30)
 $(wait_step 45 $battle 2)
 $(shot 100 resume_02_space_button)
 $(tap 110 1086 590)
 $(wait_step 120 $battle 3)
 $(shot 210 resume_03_space_map_line)
 {"frame": 220, "type": "quests"}]
JSON
rm -rf "$dir/resume" && cp -r "$dir/play" "$dir/resume"
run resume 230
at_step resume 100 2
at_step resume 210 3
# Nothing of the second stay on the space map was stored either.
cmp -s "$dir/stored_at_step2.json" "$dir/resume/user_data.json" ||
  python3 - "$dir/stored_at_step2.json" "$dir/resume/user_data.json" <<'PY' || fail "the second stay stored a later step"
import base64, json, sys
step = lambda p: json.loads(base64.b64decode(open(p, "rb").read()))["achievements"]["quests"]["mission_friends_and_neighbours"]["levels"][0]["task"]["currentTask"]
sys.exit(0 if step(sys.argv[1]) == step(sys.argv[2]) == 2 else 1)
PY
for f in resume_02_space_button resume_03_space_map_line; do
  [ "$(stat -c %s "$shots/$f.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $f is missing or blank"
done
echo "QUESTS SMOKE: ok"
