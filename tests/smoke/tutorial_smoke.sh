#!/usr/bin/env bash
# The first quest, mission_new_home, played in the real desktop program from a clean documents
# folder, headless, on a fixed frame step, through its seven steps: the opening cutscene and its
# page; the crew's speech; the build button under its arrow (a tap elsewhere changes nothing); the
# shop revealing its Utilities tab; the main warehouse's card under its arrow; the camera's zoom;
# the forced placement, its ghost and finger, the preview dragged onto the ghost and approved. The
# main warehouse needs no materials and no time, so it stands at its first tick with the starting
# stock and the quest is claimed. Each step is checked from the log (the script's quest lines) and
# the save documents, and shot into the folder given (build/screenshots/tutorial/) for a person to
# look at: the HUD over the colony at every step.
# Round trip: the save written at the start of the speech, read back and written again with the
# wall clock held, is the same document but for its times; a start from it resumes at the speech
# without the cutscene.
# Then a start from the finished quest's save with the colony's tips allowed shows a tip at the
# top right; last, one with every HUD button shown has them in their places.
# Usage: tutorial_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots"

fail() { echo "TUTORIAL SMOKE: $*"; exit 1; }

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
# quests NAME FRAME TEXT: the run's quest line of that frame holds the text.
quests() {
  grep -q "Frame $2 quests: .*$3" "$dir/$1.txt" || fail "at frame $2 of $1 the quests are not at: $3 ($(grep "Frame $2 quests" "$dir/$1.txt"))"
}
step() { quests "$1" "$2" "mission_new_home level 1/1 step $3/7;"; }
# shot FRAME FILE: a screenshot and the quest line of that frame.
shot() { echo "{\"frame\": $1, \"type\": \"screenshot\", \"path\": \"$shots/$2.png\"}, {\"frame\": $1, \"type\": \"quests\"},"; }
source "$(dirname "$0")/new_game.sh"

# --- The whole quest -------------------------------------------------------------------------------
# The taps of new_game.sh; between them the screenshots and one tap beside the step's touch filter.
{
  echo "["
  new_game_intro 30
  first_quest_placement 30
  shot 150 step1_cutscene
  shot 330 step2_speech
  shot 580 step3_build_arrow
  # The resource bar's drop-down, which the step's touch filter leaves out.
  echo '{"frame": 590, "type": "tap", "x": 1114, "y": 28},'
  shot 610 step3_tap_elsewhere
  shot 634 step4_shop_revealing
  shot 700 step5_card_arrow
  shot 716 step6_zoom
  shot 770 step7_ghost_and_finger
  shot 800 step7_on_the_ghost
  shot 900 step7_built
  echo '{"frame": 1880, "type": "quests"}]'
} >"$dir/play.json"
# 1900 frames reach past the periodic save at 60 s of play, which holds the finished quest.
run play 1900
step play 150 1
step play 330 2
step play 580 3
step play 610 3
step play 634 4
step play 700 5
quests play 716 "step [67]/7;"
step play 770 7
step play 800 7
# The space battle quest follows at once and waits in its first speech.
next="mission_friends_and_neighbours level 1/1 step 1/26; completed: mission_new_home"
quests play 900 "$next"
quests play 1880 "$next"
for f in step1_cutscene step2_speech step3_build_arrow step3_tap_elsewhere step4_shop_revealing step5_card_arrow \
  step6_zoom step7_ghost_and_finger step7_on_the_ghost step7_built; do
  [ "$(stat -c %s "$shots/$f.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $f is missing or blank"
done
# The tap beside the step's filter left the screen as it was: the stock panel did not drop down.
pixel() { python3 "$(dirname "$0")/png_pixel.py" "$shots/$1.png" "$2" "$3"; }
[ "$(pixel step3_tap_elsewhere 900 200)" = "$(pixel step3_build_arrow 900 200)" ] || fail "the tap beside the filter opened something"
# Step 3's arrow lies on screen just right of the build button, level with it (the arrow's yellow
# on the line through the button's middle, whichever way its idle bob has moved it).
[ "$(pixel step3_build_arrow 45 595)" = "58 138 74" ] || fail "no build button at the bottom left"
[ "$(pixel step3_build_arrow 150 595)" = "240 192 32" ] || fail "no arrow just right of the build button"
python3 - "$dir/play/user_data.json" <<'PY' || exit 1
import base64, json, sys
doc = json.loads(base64.b64decode(open(sys.argv[1], "rb").read()))
gc, quests = doc["gameController"], doc["achievements"]
fail = lambda why: sys.exit("TUTORIAL SMOKE: the last save " + why)
if not gc["colonyAge"] >= 55:
    fail("is not the periodic one (colony age %r)" % gc["colonyAge"])
if gc["gameVersioningWrapper"].get("questsVersion") != 3:
    fail("does not run the current quest set: %r" % gc["gameVersioningWrapper"])
if not quests["completedQuests"].get("mission_new_home") or quests["currentQuests"] != ["mission_friends_and_neighbours"]:
    fail("has the quests current %r, completed %r" % (quests["currentQuests"], quests["completedQuests"]))
level = quests["quests"]["mission_new_home"]["levels"][0]
if not level.get("claimed") or level["task"]["currentTask"] != 8:
    fail("holds the first quest's level as %r" % level)
hidden = ["boost_button", "dailygoals_button", "home_button", "leaderboards_button", "marketplace_button",
          "merchant_button", "missions_button", "social_button", "space_button", "spacecraft_button", "build_button"]
if gc["uiState"] != {b: False for b in hidden}:
    fail("holds the HUD buttons %r" % gc["uiState"])
mains = [o for o in gc["mapObjects"] if o.get("__id") == "class korvane.game.map.buildings.MainWarehouse"]
if len(mains) != 1 or mains[0]["logisticsCenter"]["building"]["pos"] != [-19, 182]:
    fail("holds the main warehouses %r, not one on the forced cell" % [m["logisticsCenter"]["building"].get("pos") for m in mains])
if not sum(slot.get("numContent", 0) for slot in mains[0]["logisticsCenter"].get("slots", {}).values()) > 0:
    fail("holds the main warehouse without the starting stock")
PY

# --- Round trip ----------------------------------------------------------------------------------
# Stopped in the speech, the documents hold the save that the speech's start wrote.
clock=1800000000
{ echo "["; new_game_intro 30; shot 150 round_trip_cutscene; echo '{"frame": 400, "type": "quests"}]'; } >"$dir/step2.json"
run step2 400 --clock $clock
step step2 400 2
python3 - "$dir/step2/user_data.json" <<'PY' || exit 1
import base64, json, sys
doc = json.loads(base64.b64decode(open(sys.argv[1], "rb").read()))
task = doc["achievements"]["quests"]["mission_new_home"]["levels"][0]["task"]
if task["currentTask"] != 2 or not task["tasks"][0].get("event_fired"):
    sys.exit("TUTORIAL SMOKE: the save of the speech's start holds the first quest at %r" % task)
PY
# A start from it with the same held clock: the load writes the document again at once.
cp -r "$dir/step2" "$dir/resume" && new_device "$dir/resume"
cat >"$dir/resume.json" <<JSON
[$(login_wait 30) {"frame": 200, "type": "screenshot", "path": "$shots/resume_step2.png"}, {"frame": 200, "type": "quests"}]
JSON
run resume 210 --clock $clock
step resume 200 2
# The game's clock follows the server's, whose time runs on between the two runs: the save times
# and the player's offset to the server are left out; everything else is the same.
python3 - "$dir/step2/user_data.json" "$dir/resume/user_data.json" <<'PY' || fail "the save read back and written again differs"
import base64, json, sys
def read(path):
    doc = json.loads(base64.b64decode(open(path, "rb").read()))
    doc.pop("timestamp", None)
    doc["gameController"].pop("deviceTimeAtThisSave", None)
    doc["gameController"].get("player", {}).pop("timeAdjustment", None)
    return doc
sys.exit(0 if read(sys.argv[1]) == read(sys.argv[2]) else 1)
PY
# The speech over the colony, no cutscene: the cutscene's dark panel does not fill the middle.
[ "$(pixel resume_step2 700 300)" != "$(pixel round_trip_cutscene 700 300)" ] || fail "the start from the save played the cutscene"
# --- A dynamic tip ---------------------------------------------------------------------------------
# The quest done, a later one lets the colony's tips show (its permanent trigger, written into the
# save by edit_save.py); the tip loop's first check, 20 s after the start, finds the oxygen tip's
# condition met in a colony without oxygen and shows a tip at the top right.
cp -r "$dir/play" "$dir/tip" && new_device "$dir/tip"
# The space battle quest after it holds every touch and speaks over the colony, and so do the
# colony's quests after that: the run starts past them.
python3 "$(dirname "$0")/edit_save.py" "$dir/tip/user_data.json" --trigger can_show_dynamic_hints $past_the_opening ||
  fail "the trigger could not be written into the save"
cat >"$dir/tip.json" <<JSON
[$(login_wait 30)
 {"frame": 500, "type": "screenshot", "path": "$shots/tip_before.png"},
 {"frame": 760, "type": "screenshot", "path": "$shots/dynamic_tip.png"}]
JSON
run tip 770
[ "$(pixel dynamic_tip 893 185)" = "36 52 76" ] && [ "$(pixel tip_before 893 185)" != "36 52 76" ] || fail "no tip showed at the top right"
# --- The HUD's buttons ----------------------------------------------------------------------------
# The finished quest's save with every HUD button shown: the column at the bottom left (build,
# social, missions, merchant from the bottom up) with the marketplace and daily goals above it.
cp -r "$dir/play" "$dir/hud" && new_device "$dir/hud"
python3 "$(dirname "$0")/edit_save.py" "$dir/hud/user_data.json" --show build_button --show social_button \
  --show missions_button --show merchant_button --show marketplace_button --show dailygoals_button \
  --show boost_button --show space_button --show leaderboards_button $past_the_opening || fail "the HUD buttons could not be shown in the save"
echo "[$(login_wait 30) {\"frame\": 150, \"type\": \"screenshot\", \"path\": \"$shots/hud_buttons.png\"}]" >"$dir/hud.json"
run hud 160
# Each button's colour near its top (clear of its label and badge).
for check in "45 566 58 138 74 build" "32 487 58 106 154 social" "32 410 106 90 154 missions" "10 372 154 106 58 merchant"; do
  set -- $check
  [ "$(pixel hud_buttons "$1" "$2")" = "$3 $4 $5" ] || fail "no $6 button at $1, $2 in the column"
done
echo "TUTORIAL SMOKE: ok"
