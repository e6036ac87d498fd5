#!/usr/bin/env bash
# A new game through its opening quests in the real desktop program, headless, on a fixed frame
# step, from a clean documents folder against the project's server on loopback: mission_new_home
# by the taps of new_game.sh, then mission_friends_and_neighbours by taps on what its arrows and
# markers point at: the captain's line over the colony, the space button, the space map and the
# crew's lines on it, campaign level 1's button, the mission window's attack button, the scripted
# battle (the marked point, the warped-in enemy, the results window), the space map's home
# button, the two cutscenes around the crash landing; then mission_house1's lines up to its
# tutorial popup, its build button, the oxygen generator's card, preview and construction, the
# missions button and the level's claim in its popup; then mission_house1_2's two houses the same
# way, and its claim. The script waits with the input script's quest wait for each step before the
# taps that follow it (a frame cap fails the run), so no tap depends on how fast the server
# answers the login. The log's quest lines show each step reached in order; the documents hold
# the state the opening leaves (HUD buttons, permanent triggers, the level-1 ship without parts
# at 0.4 of its health); a screenshot of each step that shows something new goes to the folder
# given (build/screenshots/quests/).
# A second run takes the battle's autocomplete button: the battle's steps are skipped, the quest
# goes on when the battle closes, and the campaign holds level 1 won with one star. A third run
# stops the program in the battle; started again on the same documents and server, the game is at
# the space button again and the battle is fought again.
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
# wait_step FRAME QUEST STEP [FRAMES]: the script holds at FRAME until the quest has reached the
# step (at most FRAMES frames, 60 s when not given).
wait_step() { echo "{\"frame\": $1, \"type\": \"wait\", \"quest\": \"$2\", \"level\": 1, \"step\": $3, \"frames\": ${4:-1800}},"; }
# shot FRAME FILE: a screenshot and the quest line of that frame.
shot() { echo "{\"frame\": $1, \"type\": \"screenshot\", \"path\": \"$shots/$2.png\"}, {\"frame\": $1, \"type\": \"quests\"},"; }
tap() { echo "{\"frame\": $1, \"type\": \"tap\", \"x\": $2, \"y\": $3},"; }
# drag FRAME X0 Y0 X1 Y1: the left button pressed at the first place, moved in six steps and let
# go at the second (a building's preview moved on the map).
drag() {
  local i
  echo "{\"frame\": $1, \"type\": \"down\", \"x\": $2, \"y\": $3},"
  for i in 1 2 3 4 5 6; do
    echo "{\"frame\": $(($1 + 2 * i)), \"type\": \"move\", \"x\": $(($2 + ($4 - $2) * i / 6)), \"y\": $(($3 + ($5 - $3) * i / 6))},"
  done
  echo "{\"frame\": $(($1 + 14)), \"type\": \"up\", \"x\": $4, \"y\": $5},"
}
# quests NAME FRAME TEXT: the run's quest line of that frame holds the text.
quests() {
  grep -q "Frame $2 quests: .*$3" "$dir/$1.txt" || fail "at frame $2 of $1 the quests are not at: $3 ($(grep "Frame $2 quests" "$dir/$1.txt"))"
}
at_step() { quests "$1" "$2" "$battle level 1/1 step $3/26[ ;]"; }
# read_save NAME: the run's stored document as the game reads it, as JSON on the standard output.
read_save() {
  python3 - "$dir/$1" "$(dirname "$0")" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[2])
import edit_save
print(json.dumps(edit_save.read_document(sys.argv[1] + "/user_data.json")))
PY
}
shots_written() {
  local f
  for f in "$@"; do
    [ "$(stat -c %s "$shots/$f.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $f is missing or blank"
  done
}

# The window places of what the arrows and markers point at, found on the screenshots of the
# steps that show them (1136 x 640).
LEVEL1="422 320"        # campaign level 1's button under its arrow
ATTACK="568 478"        # the mission window's attack button
GOT_IT_RIGHT="506 595"  # a line's confirm button when its speaker stands right
GOT_IT_LEFT="630 595"   # the same when the speaker stands left
FLY_MARK="413 182"      # the battle's marked point
WARP_MARK="205 70"      # the marker over the warped-in enemy
AUTOCOMPLETE="125 590"
RETURN="714 461"        # the results window's way back to the space map, won or lost
HOME="263 577"          # the space map's home button
POPUP_CLOSE="890 154"   # the tutorial popup's cross
CLAIM="699 447"         # the results window's claim button of a won mission
CENTRE="568 320"
BUILD="40 600"          # the HUD's build button
CARD="135 340"          # the shop's first card
PREVIEW="583 250"       # where a picked building's preview shows first
MISSIONS="32 430"       # the HUD's missions button
CLAIM_QUEST="690 295"   # the missions popup's claim button of the storyline quest
MISSIONS_CLOSE="877 150"  # the missions popup's cross
taps() { local f; for f in "${@:2}"; do tap "$f" $1; done; }

# The opening quest and the battle quest up to the space map's wait for campaign level 1 (step 4);
# SHOTS empty leaves out the screenshots.
opening() {
  local with=$1
  new_game_intro 30
  first_quest_placement 30
  if [ -n "$with" ]; then
    shot 150 new_home_1_cutscene
    shot 330 new_home_2_speech
    shot 580 new_home_3_build_arrow
    shot 700 new_home_5_card_arrow
    shot 770 new_home_7_ghost_and_finger
  fi
  # Step 1: the captain's line over the colony; a tap goes on.
  wait_step 900 $battle 1
  [ -n "$with" ] && shot 960 battle_01_line
  # The first tap shows the whole line at once, the second goes on.
  tap 970 $CENTRE
  tap 1000 $CENTRE
  # Step 2: the space button shows at the bottom right under its arrow.
  wait_step 1010 $battle 2
  [ -n "$with" ] && shot 1040 battle_02_space_button
  tap 1050 1086 590
  # Step 3: the space map opens with the crew's four lines; taps go through them.
  wait_step 1060 $battle 3
  [ -n "$with" ] && shot 1150 battle_03_space_map_line
  # Two taps a line: the first shows it whole, the second goes on.
  taps "$CENTRE" 1160 1180 1200 1220 1240
  [ -n "$with" ] && shot 1270 battle_03_pirate_line
  taps "$CENTRE" 1280 1300 1320
  # Step 4: the space map waits for campaign level 1's button.
  wait_step 1330 $battle 4
  [ -n "$with" ] && shot 1390 battle_04_space_map
  # Its tap opens the mission window (step 5), whose attack button starts the battle: after the
  # warp-in (step 6) the crew's four lines (step 7), the last one closed on its button.
  tap 1400 $LEVEL1
  wait_step 1410 $battle 5
  [ -n "$with" ] && shot 1500 battle_05_mission_window
  tap 1510 $ATTACK
  wait_step 1520 $battle 7
  [ -n "$with" ] && shot 1580 battle_07_line
  taps "$CENTRE" 1590 1610 1630 1650 1670 1690 1710 1730
  tap 1760 $GOT_IT_RIGHT
  # Step 8: the marked point to fly to.
  wait_step 1770 $battle 8
  [ -n "$with" ] && shot 1850 battle_08_fly_mark
  return 0
}

# --- The opening quests ----------------------------------------------------------------------------
{
  echo "["
  opening with
  tap 1860 $FLY_MARK
  # Step 9: three lines; then the fight down to 80 % (step 10) and the first warp-in (11 to 13).
  wait_step 1870 $battle 9
  taps "$CENTRE" 1900 1920 1940 1960 1980 2000
  shot 2020 battle_09_line
  tap 2030 $GOT_IT_LEFT
  wait_step 2040 $battle 10
  shot 2070 battle_10_fight
  wait_step 2080 $battle 13 3000
  shot 2110 battle_13_warp_in_line
  taps "$CENTRE" 2120 2140 2160 2180 2200 2220
  # Step 14: the marker over the third ship; its tap makes it the target.
  wait_step 2230 $battle 14
  shot 2250 battle_14_target_mark
  tap 2260 $WARP_MARK
  wait_step 2270 $battle 15
  shot 2300 battle_15_fight
  # Both enemies destroyed (15, 16), the last warp-in (17 to 19) and its lines.
  wait_step 2310 $battle 19 6000
  shot 2340 battle_19_line
  taps "$CENTRE" 2350 2370 2390 2410 2430 2450
  # Step 20: the battle's clock runs until the mission is over, won or, when the clock runs out
  # first, lost: either ends the step. The results window's claim (won) and return (lost) buttons
  # stand in one place.
  wait_step 2460 $battle 20
  shot 2490 battle_20_clock_runs
  wait_step 2500 $battle 21 6000
  shot 2560 battle_21_results
  tap 2570 $RETURN
  # Step 22: back on the space map, its home button.
  wait_step 2580 $battle 22
  shot 2640 battle_22_space_map
  tap 2650 $HOME
  # Step 24: the colony again and the cutscene of the way home; the crash landing (25) follows.
  wait_step 2660 $battle 24 1800
  shot 2690 battle_24_cutscene
  taps "$CENTRE" 2700 2730 2760 2790 2820 2850 2880 2910
  wait_step 2940 $battle 25
  shot 2970 battle_25_crash_landing
  # Step 26: the cutscene after the crash, its last line closed on its button.
  wait_step 2980 $battle 26
  taps "$CENTRE" 3020 3050 3080 3110 3140 3170 3200 3230 3260
  shot 3280 battle_26_cutscene
  tap 3290 $GOT_IT_RIGHT
  # mission_house1: five lines over the colony, the last two closed on their buttons.
  wait_step 3300 mission_house1 1
  shot 3330 house1_01_line
  taps "$CENTRE" 3340 3370 3400 3430 3460 3490 3520 3550
  taps "$GOT_IT_RIGHT" 3580 3610 3640
  taps "$CENTRE" 3670
  taps "$GOT_IT_LEFT" 3700 3730 3760
  # Step 2: the tutorial popup of the oxygen generator, closed on its cross; step 3 saves at its
  # start and points at the build button.
  wait_step 3770 mission_house1 2
  shot 3830 house1_02_popup
  tap 3840 $POPUP_CLOSE
  wait_step 3850 mission_house1 3
  shot 3910 house1_03_build_arrow
  # The build button opens the shop on its resources tab (step 4), whose oxygen generator card
  # the arrow points at (step 5); its pick shows the generator's preview over the wreck, where it
  # cannot stand: dragged onto the free ground left of the main warehouse, it is approved (step 6).
  tap 3920 $BUILD
  wait_step 3930 mission_house1 5
  shot 3990 house1_05_card_arrow
  tap 4000 $CARD
  wait_step 4010 mission_house1 6
  shot 4050 house1_06_preview
  drag 4060 $PREVIEW 420 430
  shot 4090 house1_06_preview_placed
  tap 4100 370 295
  # Step 8: the site is built by the colony's workers (the quest wait lets the clocks run).
  wait_step 4110 mission_house1 8
  shot 4170 house1_08_construction
  wait_step 4180 mission_house1 9 3000
  # Step 9: two lines, the last one closed on its button.
  shot 4240 house1_09_line
  taps "$CENTRE" 4250 4280 4310
  tap 4340 $GOT_IT_LEFT
  # Step 10: the missions button under its arrow; the missions popup holds the level's claim,
  # whose tap completes the quest.
  wait_step 4350 mission_house1 10
  shot 4390 house1_10_missions_arrow
  tap 4400 $MISSIONS
  wait_step 4410 mission_house1 11
  shot 4460 house1_11_missions_popup
  tap 4470 $CLAIM_QUEST
  # mission_house1_2: three lines over the still open missions popup; its cross, then the build
  # button (step 2), the house's card (4) and its preview, placed in the generator's air left of
  # it and approved (5); the house is built with the HUD buttons hidden (6).
  wait_step 4480 mission_house1_2 1
  shot 4520 house1_2_01_line
  taps "$CENTRE" 4530 4550 4570 4590 4610 4630
  wait_step 4650 mission_house1_2 2
  shot 4700 house1_2_02_build_arrow
  tap 4710 $MISSIONS_CLOSE
  tap 4740 $BUILD
  wait_step 4750 mission_house1_2 4
  shot 4810 house1_2_04_card_arrow
  tap 4820 $CARD
  wait_step 4830 mission_house1_2 5
  drag 4870 $PREVIEW 290 420
  shot 4900 house1_2_05_preview_placed
  tap 4910 258 283
  wait_step 4920 mission_house1_2 6
  shot 4980 house1_2_06_first_house
  # Step 7: the build button again, for the second house, placed below the generator (8 to 10).
  wait_step 4990 mission_house1_2 7 3000
  shot 5050 house1_2_07_build_arrow
  tap 5060 $BUILD
  wait_step 5070 mission_house1_2 9
  tap 5130 $CARD
  wait_step 5140 mission_house1_2 10
  drag 5180 $PREVIEW 410 540
  shot 5210 house1_2_10_preview_placed
  tap 5220 386 403
  # Step 11: the second house is built with the HUD buttons back; past it the level waits for
  # its claim in the missions popup, which then shows mission_veggie (its lines wait for the
  # popup to close).
  wait_step 5230 mission_house1_2 11
  shot 5290 house1_2_11_second_house
  wait_step 5300 mission_house1_2 12 3000
  tap 5310 $MISSIONS
  shot 5360 house1_2_12_missions_popup
  tap 5370 $CLAIM_QUEST
  wait_step 5380 mission_veggie 1
  shot 5420 veggie_01_missions_popup
  echo '{"frame": 5430, "type": "quests"}]'
} >"$dir/play.json"
# The run goes on past the colony's next periodic save (one a minute), which stores what the
# two quests left.
run play 7300
grep -q "quests: $battle level 1/1 step 1/26; completed: mission_new_home" "$dir/play.txt" ||
  fail "the space battle quest did not follow the first one"
for s in "960 1" "1040 2" "1150 3" "1390 4" "1500 5" "1580 7" "1850 8" "2020 9" "2070 10" "2110 13" "2250 14" \
  "2300 15" "2340 19" "2490 20" "2560 21" "2640 22" "2690 24" "2970 25" "3280 26"; do
  at_step play $s
done
quests play 3330 "mission_house1 level 1/1 step 1/10; completed: mission_friends_and_neighbours mission_new_home"
quests play 3830 "mission_house1 level 1/1 step 2/10;"
quests play 3910 "mission_house1 level 1/1 step 3/10;"
for s in "3990 5" "4050 6" "4090 6" "4170 8" "4240 9" "4390 10"; do
  quests play ${s% *} "mission_house1 level 1/1 step ${s#* }/10;"
done
# Past its last step the level waits for its claim.
quests play 4460 "mission_house1 level 1/1 step 11/10;"
quests play 4520 "mission_house1_2 level 1/1 step 1/11; completed: mission_friends_and_neighbours mission_house1 mission_new_home"
for s in "4700 2" "4810 4" "4900 5" "4980 6" "5050 7" "5210 10" "5290 11"; do
  quests play ${s% *} "mission_house1_2 level 1/1 step ${s#* }/11;"
done
quests play 5360 "mission_house1_2 level 1/1 step 12/11;"
quests play 5420 "mission_veggie level 1/1 step 1/3; completed: mission_friends_and_neighbours mission_house1 mission_house1_2 mission_new_home"
# Every step in its order: the quest lines' steps never go back, and each quest's last step came.
python3 - "$dir/play.txt" <<'PY' || fail "the quest lines go back"
import re, sys
text = open(sys.argv[1]).read()
for quest, last in (("mission_friends_and_neighbours", 26), ("mission_house1", 11), ("mission_house1_2", 12)):
    steps = [int(m.group(1)) for m in re.finditer(r"quests: %s level 1/1 step (\d+)/" % quest, text)]
    if not steps or steps != sorted(steps) or steps[-1] != last:
        sys.exit("QUESTS SMOKE: the steps of %s came as %r" % (quest, steps))
PY
shots_written new_home_1_cutscene new_home_2_speech new_home_3_build_arrow new_home_5_card_arrow new_home_7_ghost_and_finger \
  battle_01_line battle_02_space_button battle_03_space_map_line battle_03_pirate_line battle_04_space_map \
  battle_05_mission_window battle_07_line battle_08_fly_mark battle_09_line battle_10_fight battle_13_warp_in_line \
  battle_14_target_mark battle_15_fight battle_19_line battle_20_clock_runs battle_21_results battle_22_space_map \
  battle_24_cutscene battle_25_crash_landing battle_26_cutscene house1_01_line house1_02_popup house1_03_build_arrow \
  house1_05_card_arrow house1_06_preview house1_06_preview_placed house1_08_construction house1_09_line \
  house1_10_missions_arrow house1_11_missions_popup house1_2_01_line house1_2_02_build_arrow house1_2_04_card_arrow \
  house1_2_05_preview_placed house1_2_06_first_house house1_2_07_build_arrow house1_2_10_preview_placed \
  house1_2_11_second_house house1_2_12_missions_popup veggie_01_missions_popup
# The stored game, saved while mission_veggie is current, holds what the opening left (the
# triggers, the ship) and what the two house quests made: the oxygen generator and two houses
# standing finished, their techs, the HUD buttons they leave on (build, home, missions, social).
read_save play | python3 -c '
import json, sys
doc = json.load(sys.stdin)
gc, quests = doc["gameController"], doc["achievements"]
fail = lambda why: sys.exit("QUESTS SMOKE: the last save " + why)
if gc["gameVersioningWrapper"].get("questsVersion") != 3:
    fail("does not run the current quest set: %r" % gc["gameVersioningWrapper"])
done = quests["completedQuests"]
opening = ("mission_new_home", "mission_friends_and_neighbours", "mission_house1", "mission_house1_2")
if not all(done.get(q) for q in opening) or quests["currentQuests"] != ["mission_veggie"]:
    fail("has the quests current %r, completed %r" % (quests["currentQuests"], done))
for q in ("mission_house1", "mission_house1_2"):
    if [level.get("claimed") for level in quests["quests"][q]["levels"]] != [True]:
        fail("holds %s unclaimed: %r" % (q, quests["quests"][q]))
ui = gc["uiState"]
on = ("build_button", "home_button", "missions_button", "social_button")
off = [b for b in ("boost_button", "dailygoals_button", "leaderboards_button", "marketplace_button", "merchant_button",
                   "space_button", "spacecraft_button") if ui.get(b) is not False]
if any(ui.get(b) is not True for b in on) or off:
    fail("shows the HUD buttons %r" % ui)
unlocked = gc["player"]["techTree"]["unlocked"]
for tech in ("oxygen_generator_tech", "house_tech", "veggie_farm_tech"):
    if unlocked.get(tech) is not True:
        fail("lacks the tech %s: %r" % (tech, unlocked))
standing = {}
for o in gc["mapObjects"]:
    record = o.get("building") or {}
    if record.get("id") in ("oxygen_generator", "house_1"):
        if o.get("constructing", False) is not False:
            fail("holds the %s unfinished: %r" % (record["id"], o))
        standing[record["id"]] = standing.get(record["id"], 0) + 1
    elif o.get("__id", "").endswith(".Foundation"):
        fail("holds a construction site: %r" % o)
if standing != {"oxygen_generator": 1, "house_1": 2}:
    fail("holds the buildings %r" % standing)
triggers = gc["player"].get("permanentTriggers", {})
for t in ("crashed_ship", "finished_ftue_batle", "first_space_fight", "not_delayed_quest_open"):
    if triggers.get(t) is not True:
        fail("lacks the trigger %s: %r" % (t, triggers))
ship = gc["player"]["ships"]["ship"]
if ship.get("shipId") != "adventurer_1" or ship.get("level") != 1 or abs(ship.get("health", 0) - 0.4) > 1e-9 or any(ship.get("items", [])):
    fail("holds the ship %r" % ship)
' || exit 1

# --- The autocomplete button -----------------------------------------------------------------------
# At the marked point the battle's autocomplete button ends it: its skippable steps are passed
# over, the ship warps out with a won mission, and the quest goes on when the battle closes. The
# results window's claim, the space map's home button and the colony's save of step 24 store the
# campaign's record.
{
  echo "["
  opening ""
  echo '{"frame": 1858, "type": "quests"},'
  tap 1860 $AUTOCOMPLETE
  echo '{"frame": 1863, "type": "quests"},'
  wait_step 1870 $battle 21 1800
  shot 1995 autocomplete_21_results
  tap 2000 $CLAIM
  wait_step 2010 $battle 22
  shot 2070 autocomplete_22_space_map
  tap 2080 $HOME
  wait_step 2090 $battle 24 1800
  echo '{"frame": 2120, "type": "quests"}]'
} >"$dir/skip.json"
run skip 2130
at_step skip 1858 8
# The battle's skippable steps, 4 to 20, are passed over at once, and the quest waits at step 21
# for the battle to close.
quests skip 1995 "$battle level 1/1 step 21/26 skipped 4-20;"
at_step skip 2120 24
grep -q "SHIP DESTROYED" "$dir/skip.txt" && fail "a ship was destroyed in the autocompleted battle"
shots_written autocomplete_21_results autocomplete_22_space_map
# Stored by step 24's save: campaign level 1 won with one star.
read_save skip | python3 -c '
import json, sys
campaign = json.load(sys.stdin)["gameController"]["campaign"]
results = campaign.get("missionResults") or [[]]
if not results[0] or results[0][0] != 1:
    sys.exit("QUESTS SMOKE: the campaign record does not hold level 1 won with one star: %s" % json.dumps(campaign))
' || exit 1

# --- Stopped in the battle, started again ----------------------------------------------------------
# The run stops at the marked point (step 8), saving off since the space map opened. Started again
# on the same documents and server, the game is at the space button again (step 2), and the
# space map, its lines and the battle come again.
{
  echo "["
  opening ""
  echo '{"frame": 1860, "type": "quests"}]'
} >"$dir/stop.json"
run stop 1870
at_step stop 1860 8
read_save stop | python3 -c '
import json, sys
task = json.load(sys.stdin)["achievements"]["quests"]["mission_friends_and_neighbours"]["levels"][0]["task"]
sys.exit(0 if task["currentTask"] == 2 else "QUESTS SMOKE: the game stopped in the battle stored step %r" % task["currentTask"])
' || exit 1
cat >"$dir/again.json" <<JSON
[$(login_wait 30)
 $(wait_step 45 $battle 2)
 $(shot 100 again_02_space_button)
 $(tap 110 1086 590)
 $(wait_step 120 $battle 3)
 $(taps "$CENTRE" 220 240 260 280 300 340 360 380)
 $(wait_step 390 $battle 4)
 $(tap 460 $LEVEL1)
 $(wait_step 470 $battle 5)
 $(tap 570 $ATTACK)
 $(wait_step 580 $battle 7)
 $(shot 640 again_07_battle_line)
 {"frame": 650, "type": "quests"}]
JSON
rm -rf "$dir/again" && cp -r "$dir/stop" "$dir/again"
run again 660
at_step again 100 2
at_step again 640 7
shots_written again_02_space_button again_07_battle_line
echo "QUESTS SMOKE: ok"
