#!/usr/bin/env bash
# Saves of the earlier quest sets through the real start-up and login of the desktop program,
# headless, on a fixed frame step and a held wall clock, each first run on a fresh account of the
# project's server on loopback (run under with_server.sh), so the local save is the one played:
#  - a set-1 save (a campaign record, no versions record, the oxygen quest's entry without a
#    version) runs set 1 and that quest's first version, its build-button step on screen;
#  - a set-2 save (the station quest completed, the alien quest's entry at version 2) runs set 2
#    and version 2, the quest's speech on screen; the station quest's rule takes nothing on the
#    first load of a run, neither in a first run nor in a second one on the same documents; moved
#    on to a later quest with the space button shown, a third run's trip to the space map loads it
#    again, and that later load makes the player ready for PvP (in the save and on the server);
#  - a current-set save runs the current set.
# Each run's log holds the set choice's three lines; each next save writes the versions record and
# the quest entries with the versions run, and no save moves to another set, also when a second
# run on the same documents reads it back and saves it again. (The game time follows the server's
# clock, which no option holds, so the byte-for-byte round trip under a held clock is a test of the
# quest sets' saves, tests/game/startup/QuestSetsTest.cpp, not of these runs.) The screenshots go
# to the folder given (build/screenshots/quests/).
# Usage: earlier_sets_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
db=${KORVANE_SERVER_DATABASE:?run under with_server.sh}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots" && shots=$(cd "$shots" && pwd)
fail() { echo "EARLIER SETS SMOKE: $*"; exit 1; }
source "$here/new_game.sh"
# Every run holds the device's wall clock at one moment.
CLOCK=1767225600

# --- the fixture saves --------------------------------------------------------------------------
# Written on the online round-trip colony (tests/game/root/fixtures/online_save.json): every quest
# of the set completed but the one in progress, so no other quest speaks over it.
python3 - "$here" "$root" "$dir" <<'PY' || fail "the fixture saves could not be written"
import copy, json, os, sys
here, root, out = sys.argv[1:4]
sys.path.insert(0, here)
import edit_save
base = json.load(open(os.path.join(root, "tests/game/root/fixtures/online_save.json")))
base["gameController"]["player"]["menuState"] = {}
sets = {1: "bundle/config/quests.json", 2: "bundle/config/quests/quests_2.json", 3: "bundle/config/quests/quests_release.json"}

def save(set_no, versions, quest, entry, ui=None, pvp=None):
    doc = copy.deepcopy(base)
    colony = doc["gameController"]
    colony["campaign"] = {}
    if versions is None:
        colony.pop("gameVersioningWrapper", None)
    else:
        colony["gameVersioningWrapper"] = versions
    if ui is not None:
        colony["uiState"] = ui
    if pvp is not None:
        colony["player"]["pvpState"] = pvp
    ids = json.load(open(os.path.join(root, sets[set_no])))["achievements"]
    doc["achievements"] = {
        "__id": "class kelmora.events.AchievementService", "dailygoals": {}, "achievements": {},
        "quests": {quest: entry}, "currentQuests": [quest],
        "completedQuests": {q: True for q in ids if q != quest}}
    return doc

def at_step(step, done, version=None):
    entry = {"currentLevel": 1, "levels": [{"task": {"tasks": done, "currentTask": step}, "claimed": False}]}
    if version is not None:
        entry["version"] = version
    return entry

speech_done, popup_closed = {"complete": True}, {"event_fired": True, "skip": False}
# Set 1: the oxygen quest at the build button, its entry naming no version.
edit_save.store_document(save(1, None, "mission_house1", at_step(3, [speech_done, popup_closed]),
                              ui={"build_button": True}), os.path.join(out, "set1"))
# Set 2: the alien quest's speech, at version 2; the space button hidden and PvP not open, which
# the station quest's rule opens only on a later load of a run.
edit_save.store_document(save(2, {"questsVersion": 2, "fusionCellVersion": 2}, "mission_aliens",
                              at_step(1, [], version=2), ui={"build_button": True, "space_button": False}, pvp=0),
                         os.path.join(out, "set2"))
# The current set: the oxygen quest at the build button.
edit_save.store_document(save(3, {"questsVersion": 3, "fusionCellVersion": 1}, "mission_house1",
                              at_step(3, [speech_done, popup_closed]), ui={"build_button": True}),
                         os.path.join(out, "set3"))
PY

# run NAME FRAMES DOCS: the program on frames of 1/30 s with the script $dir/NAME.json and the
# documents folder $dir/DOCS, the wall clock held; its output in $dir/NAME.txt; fails on its exit
# code or a logged error.
run() {
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 "$exe" --headless --frames "$2" --dt 0.0333333 \
    --clock "$CLOCK" --script "$dir/$1.json" --documents "$dir/$3" >"$dir/$1.txt" 2>&1
  local rc=$?
  cat "$dir/$1.txt"
  [ $rc -eq 0 ] || fail "the run $1 exited $rc"
  grep -q " ERROR: " "$dir/$1.txt" && fail "the run $1 logged errors"
  return 0
}
wait_step() { echo "{\"frame\": $1, \"type\": \"wait\", \"quest\": \"$2\", \"level\": 1, \"step\": $3, \"frames\": 300},"; }
wait_for() { echo "{\"frame\": $1, \"type\": \"wait\", \"text\": \"$2\", \"frames\": ${3:-300}, \"count\": ${4:-1}},"; }
shot() { echo "{\"frame\": $1, \"type\": \"screenshot\", \"path\": \"$shots/$2.png\"}, {\"frame\": $1, \"type\": \"quests\"},"; }
tap() { echo "{\"frame\": $1, \"type\": \"tap\", \"x\": $2, \"y\": $3},"; }

# cases ONE TWO THREE FRAME: waits for the set choice's three lines, each true or false.
cases() {
  wait_for "$4" "Case 1 - old user with old save: $1" 30
  wait_for "$4" "Case 2 - old user with old VERSIONED save: $2" 30
  wait_for "$4" "Case 3 - new user: $3" 30
}
# quests NAME FRAME TEXT: the run's quest line of that frame holds the text.
quests() {
  grep -q "Frame $2 quests: $3" "$dir/$1.txt" || fail "at frame $2 of $1 the quests are not at: $3 ($(grep "Frame $2 quests" "$dir/$1.txt" | cut -c1-200))"
}
# saved DOCS SET QUEST VERSION PVP [SPACE]: the run's last save, read as the game reads it (its
# checksum sidecar checked), runs SET with the versions record and writes an entry for every quest
# of that set, QUEST at VERSION ("-": none); every other versioned quest, completed when the save
# was read, at its newest version with its levels unstarted; the player's PvP state one of PVP
# (a list with commas; "-": any) and, when given, the space button's flag SPACE.
saved() {
  python3 - "$here" "$dir/$1/user_data.json" "$root" "$2" "$3" "$4" "$5" "${6:-}" <<'PY' || fail "the save of $1 is not as its set writes it"
import json, os, sys
sys.path.insert(0, sys.argv[1])
import edit_save
path, root, set_no, quest, version, pvp, space = sys.argv[2:9]
files = {"1": "bundle/config/quests.json", "2": "bundle/config/quests/quests_2.json", "3": "bundle/config/quests/quests_release.json"}
doc = edit_save.read_document(path)
def fail(why):
    sys.exit("EARLIER SETS SMOKE: %s: %s" % (path, why))
colony, quests = doc["gameController"], doc["achievements"]
versions = colony.get("gameVersioningWrapper")
fusion = {"1": 1, "2": 2, "3": 1}[set_no]
if versions != {"fusionCellVersion": fusion, "questsVersion": int(set_no)}:
    fail("the versions record is %r" % (versions,))
ids = json.load(open(os.path.join(root, files[set_no])))["achievements"]
if set(quests["quests"]) != set(ids):
    fail("the quest entries are not the set's: %r" % sorted(set(quests["quests"]) ^ set(ids)))
for qid, record in ids.items():
    entry = quests["quests"][qid]
    if qid == quest:
        want = None if version == "-" else int(version)
        if entry.get("version") != want:
            fail("%s is written at version %r, not %r" % (qid, entry.get("version"), want))
        continue
    if isinstance(record, list):
        if entry.get("version") != max(r["version"] for r in record):
            fail("the completed %s is written at version %r" % (qid, entry.get("version")))
        if any(level.get("claimed") for level in entry["levels"]):
            fail("the completed %s is written with claimed levels" % qid)
    elif "version" in entry:
        fail("%s has no versions but is written with one" % qid)
if quests["currentQuests"] != [quest] or not all(quests["completedQuests"].get(q) for q in ids if q != quest):
    fail("the quests current %r" % (quests["currentQuests"],))
if pvp != "-" and colony["player"].get("pvpState") not in [int(v) for v in pvp.split(",")]:
    fail("the PvP state is %r, not %s" % (colony["player"].get("pvpState"), pvp))
if space and colony["uiState"].get("space_button") != (space == "true"):
    fail("the space button's flag is %r, not %s" % (colony["uiState"].get("space_button"), space))
PY
}
shot_ok() {
  [ "$(stat -c %s "$shots/$1.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $1 is missing or blank"
}
# play NAME DOCS QUEST STEP CASES...: a short run on the documents: the login, the set choice's
# lines, the quest at its step, a screenshot of it.
play() {
  local name=$1 docs=$2 quest=$3 step=$4
  shift 4
  echo "[$(login_wait 30) $(cases "$@" 41) $(wait_step 42 "$quest" "$step") $(shot 90 "$name") {\"frame\": 95, \"type\": \"quests\"}]" >"$dir/$name.json"
  run "$name" 100 "$docs"
}

# --- set 1 ----------------------------------------------------------------------------------------
# The entry without a version runs version 1 of the oxygen quest (9 steps; version 2 has 10), at the
# build button under its arrow; the save writes set 1's versions and that entry at version 1.
play set1_build_arrow set1 mission_house1 3 true false false
quests set1_build_arrow 90 "mission_house1 level 1/1 step 3/9;"
saved set1 1 mission_house1 1 -
shot_ok set1_build_arrow
# A second run on the same documents reads it back and writes it again the same way.
play set1_again set1 mission_house1 3 true false false
saved set1 1 mission_house1 1 -

# --- set 2 ----------------------------------------------------------------------------------------
# The alien quest's entry at version 2 (one speech step; version 1 has two), its first line on
# screen; the station quest's rule takes nothing on the first load of a run: the space button stays
# hidden and the PvP state as saved, in the first run and in a second one on the same documents.
play set2_alien_speech set2 mission_aliens 1 false true false
quests set2_alien_speech 90 "mission_aliens level 1/1 step 1/1;"
saved set2 2 mission_aliens 2 0 false
shot_ok set2_alien_speech
play set2_again set2 mission_aliens 1 false true false
saved set2 2 mission_aliens 2 0 false

# A later load of a run: the player, past the alien quest on the brewery quest (version 2), shows
# the space button and takes a trip to the space map; closing it loads the save again, and that
# load opens PvP for the station quest done: the PvP state QuestDone, the server told the player
# is ready. Before it, the two first loads left the player unready there.
user=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["userid"])' "$dir/set2/credentials.json") ||
  fail "the set-2 runs stored no credentials"
ready() {
  python3 - "$db" "$user" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("SELECT ready FROM pvp_players WHERE user_id = ?", (sys.argv[2],)).fetchone()
print(row[0] if row else 0)
PY
}
[ "$(ready)" = 0 ] || fail "the first loads of the set-2 save made the player ready for PvP"
python3 - "$here" "$dir/set2" <<'PY' || fail "the set-2 save could not be moved on"
import os, sys
sys.path.insert(0, sys.argv[1])
import edit_save
path = os.path.join(sys.argv[2], "user_data.json")
doc = edit_save.read_document(path)
quests = doc["achievements"]
quests["completedQuests"]["mission_aliens"] = True
quests["completedQuests"].pop("mission_beer", None)
quests["currentQuests"] = ["mission_beer"]
quests["quests"]["mission_beer"] = {"currentLevel": 1, "version": 2, "levels": [
    {"task": {"tasks": [{"complete": True}], "currentTask": 2}, "claimed": False}, {"claimed": False}, {"claimed": False}]}
doc["gameController"]["uiState"]["space_button"] = True
# Stored beside the folder's other files (the account's credentials stay).
fresh = sys.argv[2] + ".new"
edit_save.store_document(doc, fresh)
for name in ("user_data.json", "user_data.json.checksum"):
    os.replace(os.path.join(fresh, name), os.path.join(sys.argv[2], name))
os.rmdir(fresh)
PY
cat >"$dir/set2_trip.json" <<JSON
[$(login_wait 30) $(wait_step 42 mission_beer 2) $(wait_for 43 "Case 2 - old user with old VERSIONED save: true" 30)
 $(tap 60 1086 590) $(shot 190 set2_trip_space_map) $(tap 200 240 580)
 $(wait_for 201 "Case 2 - old user with old VERSIONED save: true" 300 2) $(shot 260 set2_trip_home)
 {"frame": 265, "type": "quests"}]
JSON
run set2_trip 270 set2
quests set2_trip 260 "mission_beer level 1/3 step 2/3;"
# QuestDone, or Ready once the server's answer came.
saved set2 2 mission_beer 2 1,2 true
[ "$(ready)" = 1 ] || fail "the later load of the set-2 save did not make the player ready for PvP"
shot_ok set2_trip_space_map
shot_ok set2_trip_home

# --- the current set ------------------------------------------------------------------------------
play set3_build_arrow set3 mission_house1 3 false true false
quests set3_build_arrow 90 "mission_house1 level 1/1 step 3/10;"
saved set3 3 mission_house1 - -
play set3_again set3 mission_house1 3 false true false
saved set3 3 mission_house1 - -
echo "EARLIER SETS SMOKE: ok"
