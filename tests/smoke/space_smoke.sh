#!/usr/bin/env bash
# The space map and campaign mission 1 in the real desktop program against the project's server on
# loopback (run under with_server.sh), headless on a fixed frame step, from a fixture save of a
# colony past the tutorial (tests/game/root/fixtures/online_save.json past every quest and the
# first space fight, the shipyard standing where the crashed ship lay, the ship fitted with its
# parts, 50 space food, the space button shown):
#  - map: the space button fades to the space map; the run stops there;
#  - again: started again on those documents, the game lands in the same colony;
#  - trip: the game goes on on the same documents (the newest state on the server): the space map
#    again; mission 1's button opens its briefing; Attack warps the ship out and fades to the
#    battle; taps fly the ship at the pirate until the victory; the results' Claim opens the crate
#    in the chest popup, whose taps open it and take its goods; the map again with the button's
#    stars; Home reloads the colony.
# Each step after the login waits for its log line, so a missing milestone fails the run, and the
# trip's log holds its milestones in their order. The stored document afterwards holds mission 1's
# stars and its paid reward, and its colony is the one stored before the trip apart from what the
# hand-over paid once and what a load draws anew. A screenshot of each step goes to the folder
# given (build/screenshots/space/).
# Usage: space_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots" && shots=$(cd "$shots" && pwd)
fail() { echo "SPACE SMOKE: $*"; exit 1; }
source "$here/new_game.sh"

python3 - "$here" "$root/tests/game/root/fixtures/online_save.json" "$dir/map" <<'PY' || fail "the fixture save could not be written"
import json, os, sys
sys.path.insert(0, sys.argv[1])
import edit_save
doc = json.load(open(sys.argv[2]))
colony = doc["gameController"]
player = colony["player"]
player["menuState"] = {}
player["spaceFood"] = 50
# Past the first space fight: the battle's tutorial skip button stays out.
for trigger in ("crashed_ship", "finished_ftue_batle", "first_space_fight", "shipyard_built"):
    player["permanentTriggers"][trigger] = True
colony["uiState"]["space_button"] = True
colony["mapObjects"] = [o for o in colony["mapObjects"] if not o["__id"].endswith(".CrashedShip")]
colony["mapObjects"].append({"__id": "class korvane.game.map.buildings.Shipyard", "constructing": False,
    "building": {"bonus": 1, "id": "shipyard", "variation": 1, "rotation": 1, "pos": [-30, 176], "enabled": True,
                 "efficiencyBoost": {}, "disabledStaff": 0, "constructionNumber": 1}})
edit_save.past_every_quest(doc, os.path.join(sys.argv[1], "..", "..", "bundle"))
edit_save.store_document(doc, sys.argv[3])
PY

# run NAME FRAMES [DOCS]: the program on frames of 1/10 s with the script $dir/NAME.json and the
# documents folder $dir/DOCS (NAME when not given); its output in $dir/NAME.txt; fails on its exit
# code (a wait whose line never came) or a logged error.
run() {
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 "$exe" --headless --frames "$2" --dt 0.1 \
    --script "$dir/$1.json" --documents "$dir/${3:-$1}" >"$dir/$1.txt" 2>&1
  local rc=$?
  cat "$dir/$1.txt"
  [ $rc -eq 0 ] || fail "the run $1 exited $rc"
  grep -q "Unknown input script step" "$dir/$1.txt" && fail "the run $1 has a step the program does not know"
  if grep " ERROR: " "$dir/$1.txt"; then fail "the run $1 logged errors"; fi
  return 0
}
# wait_for FRAME TEXT [FRAMES [AFTER]]: holds the script until a line holding TEXT has come, counting
# only lines from the script frame AFTER on. The wait holds the game's clock too: what takes game
# time (the battle) is played in frames before its wait.
wait_for() { echo "{\"frame\": $1, \"type\": \"wait\", \"text\": \"$2\", \"frames\": ${3:-300}, \"after\": ${4:-0}},"; }
tap() { echo "{\"frame\": $1, \"type\": \"tap\", \"x\": $2, \"y\": $3},"; }
shot() { echo "{\"frame\": $1, \"type\": \"screenshot\", \"path\": \"$shots/$2.png\"},"; }
# decode DOCS OUT: the stored document of the documents folder, read as the game reads it (its
# checksum sidecar must match), as JSON.
decode() {
  python3 - "$here" "$dir/$1/user_data.json" "$2" <<'PY' || fail "the stored document of $1 does not read"
import json, sys
sys.path.insert(0, sys.argv[1])
import edit_save
json.dump(edit_save.read_document(sys.argv[2]), open(sys.argv[3], "w"), indent=1, sort_keys=True)
PY
}
# same_colony BEFORE AFTER WHAT [trip]: the colony records agree apart from what a load draws anew
# (save times, the colony's clock and the residents' meal clocks, the offset to the server's clock)
# and, after a trip, what its hand-over paid once: mission 1's three tiers (10 + 12 scraps and 1
# credit, the space food it cost) and its two crates, the resources crate's goods in the main
# warehouse (and its scraps, if it drew some) and the collectible, each only ever added.
same_colony() {
  python3 - "$1" "$2" "$3" "${4:-}" <<'PY' || exit 1
import json, sys
before, after, what, trip = json.load(open(sys.argv[1])), json.load(open(sys.argv[2])), sys.argv[3], sys.argv[4]
fail = lambda why: sys.exit("SPACE SMOKE: %s: %s" % (what, why))
REDRAWN = {"timestamp", "deviceTimeAtThisSave", "timeSinceLastResidentCreation", "colonyAge", "timeSincePackPickup",
           "timeAdjustment", "timeSinceLastConsumption"}
def walk(a, b, path, out):
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            if k not in REDRAWN:
                walk(a.get(k), b.get(k), path + "/" + k, out)
    elif isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for i, (x, y) in enumerate(zip(a, b)):
            walk(x, y, "%s[%d]" % (path, i), out)
    elif a != b:
        out.append((path, a, b))
colony_before, colony_after = before["gameController"], after["gameController"]
diffs = []
walk(colony_before, colony_after, "", diffs)
count = lambda v: v["numContent"] if isinstance(v, dict) else (v or 0)
left, gained = [], {"goods": 0, "collectables": 0}
for path, a, b in diffs:
    if not trip:
        left.append((path, a, b))
    elif path.startswith("/campaign/"):
        pass  # checked on its own
    elif path == "/player/credits" and b - a == 1 or path == "/player/spaceFood" and b - a == -20:
        pass
    elif path == "/player/scraps" and b - a >= 22:
        pass
    elif path == "/player/total_resources" and b > a or path.startswith("/player/economy/discoveredItems/") and count(b) > count(a):
        pass
    elif "/logisticsCenter/slots/" in path and count(b) > count(a):
        gained["goods"] += 1
    elif "/collectablesSlots/" in path and count(b) > count(a):
        gained["collectables"] += 1
    else:
        left.append((path, a, b))
if left:
    fail("the colony changed: " + "; ".join("%s %r -> %r" % d for d in left[:12]))
if trip:
    for key in ("credits", "spaceFood", "scraps"):
        if colony_before["player"][key] == colony_after["player"][key]:
            fail("the hand-over did not pay the player's %s" % key)
    if not gained["goods"] or not gained["collectables"]:
        fail("the crates' goods did not reach the colony: %r" % gained)
print("SPACE SMOKE: %s: the colony is the same" % what)
PY
}
SPACE="1085 590"

# --- map: the space button to the space map, stopped there -------------------------------------------
# The opening of the map saved the colony: that stored colony is the one before the trip.
cat >"$dir/map.json" <<JSON
[$(login_wait 10) $(tap 20 $SPACE) $(wait_for 22 "Space map shown" 100 20)
 $(shot 60 space_01_map)
 {"frame": 62, "type": "wait", "text": "Game saved into", "frames": 5}]
JSON
run map 70
decode map "$dir/at_map.json"

# --- again: started again on the documents of a game stopped on the space map ------------------------
# The load and its save; the colony on screen.
cat >"$dir/again.json" <<JSON
[$(login_wait 10) $(wait_for 14 "Game saved into" 100)
 {"frame": 40, "type": "screenshot", "path": "$shots/space_02_started_again.png"}]
JSON
run again 45 map
grep -q "Space map shown" "$dir/again.txt" && fail "the game started again on the space map"
decode map "$dir/again_start.json"
same_colony "$dir/at_map.json" "$dir/again_start.json" "started again"

# --- trip: mission 1 and home ------------------------------------------------------------------------
# Window pixels: mission 1's button on the map, the briefing's Attack, a place before the ship on
# the pirate's side, the results' Claim, the chest popup's button (Claim, Collect, Claim), the map's
# Home. The battle is won in some 15 s of game time (3 stars: under 35 s), its frames played before
# the wait for its end.
cat >"$dir/trip.json" <<JSON
[$(login_wait 10)
 $(tap 20 $SPACE) $(wait_for 22 "Space map shown" 100 20) $(shot 30 space_03_fading) $(shot 80 space_04_map)
 $(tap 100 713 315) $(wait_for 102 "Briefing of mission 1 open" 60 100) $(shot 120 space_05_briefing)
 $(tap 130 567 484) $(shot 140 space_06_warp_out)
 $(wait_for 142 "Mission 1 started" 100 130) $(shot 185 space_07_battle_start)
 $(tap 190 600 200) $(tap 250 600 200) $(shot 260 space_08_battle) $(tap 310 600 200) $(tap 370 600 200)
 $(wait_for 600 "Mission 1 over: victory" 10 130) $(shot 640 space_09_results)
 $(tap 650 698 447) $(wait_for 652 "Mission results claimed" 30 650) $(shot 700 space_10_chest)
 $(tap 710 567 470) $(shot 790 space_11_chest_opened)
 $(tap 800 567 470) $(shot 880 space_12_chest_goods)
 $(tap 890 567 470) $(wait_for 892 "Reward chest closed" 30 890)
 $(wait_for 894 "Space map shown" 200 890) $(shot 960 space_13_map_stars)
 $(tap 970 270 575) $(wait_for 972 "colony loaded" 200 970) $(shot 1060 space_14_home)
 {"frame": 1062, "type": "wait", "text": "Game saved into", "frames": 5, "after": 970}]
JSON
run trip 1070 map
# The milestones in their order: each wait's report quotes the program's own line that ended it and
# the script frame it came on.
python3 - "$dir/trip.txt" <<'PY' || exit 1
import re, sys
milestones = ["Space map shown", "Briefing of mission 1 open", "Mission 1 started", "Mission 1 over: victory",
              "Mission results claimed", "Reward chest closed", "Space map shown", "Back from the space map: colony loaded"]
came = [(int(m.group(1)), m.group(2)) for m in
        re.finditer(r"Input script: waited for [^\n]*?: at frame (\d+), (korvane\.[^\n]*)", open(sys.argv[1], errors="replace").read())]
at, last = 0, -1
for frame, line in came:
    if at < len(milestones) and milestones[at] in line:
        if frame < last:
            sys.exit("SPACE SMOKE: %r came at frame %d, before the milestone ahead of it" % (milestones[at], frame))
        print("SPACE SMOKE: frame %d: %s" % (frame, line.strip()))
        at, last = at + 1, frame
if at < len(milestones):
    sys.exit("SPACE SMOKE: the trip's log lacks, in order, the milestone %r" % milestones[at])
PY
decode map "$dir/after_trip.json"
# Mission 1's stars and its reward: its three tiers (10 + 12 scraps and 1 credit) and the crate the
# second tier brings, whose goods the chest popup paid (its scraps among them), stored once.
stars=$(python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
print(doc["gameController"]["campaign"]["missionResults"][0][0])' "$dir/after_trip.json") ||
  fail "the stored document holds no result of mission 1"
[ "$stars" = 3 ] || fail "the stored document holds $stars stars for mission 1, not the 3 won"
same_colony "$dir/at_map.json" "$dir/after_trip.json" "the trip" trip
python3 - "$dir/after_trip.json" <<'PY' || exit 1
import json, sys
doc = json.load(open(sys.argv[1]))
if "temporaryInventory" in doc:
    sys.exit("SPACE SMOKE: the colony's save after the trip still holds the stay's inventory")
if doc["gameController"]["campaign"]["unlockedMissionIDs"] != [2]:
    sys.exit("SPACE SMOKE: mission 2 is not open: %r" % doc["gameController"]["campaign"])
PY
for f in space_01_map space_02_started_again space_03_fading space_04_map space_05_briefing space_06_warp_out \
  space_07_battle_start space_08_battle space_09_results space_10_chest space_11_chest_opened space_12_chest_goods \
  space_13_map_stars space_14_home; do
  [ "$(stat -c %s "$shots/$f.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $f is missing or blank"
done
# An open mission's button is green on the map; the path's squares lie under the buttons, never over
# them (mission 1's button before the trip, mission 1's and the newly open mission 2's after it).
green() {
  set -- $(python3 "$here/png_pixel.py" "$shots/$1.png" "$2" "$3") "$1 at $2,$3"
  [ "$2" -gt $(($1 + 40)) ] && [ "$2" -gt $(($3 + 20)) ] || fail "the open button in $4 is not green but $1 $2 $3"
}
green space_04_map 713 300
green space_13_map_stars 713 300
green space_13_map_stars 811 235
echo "SPACE SMOKE: ok"
