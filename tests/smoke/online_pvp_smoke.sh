#!/usr/bin/env bash
# A PvP attack and its replay in the real desktop program against the project's server on loopback
# (run under with_server.sh, which gives the server's database in KORVANE_SERVER_DATABASE), headless
# on a fixed frame step, two accounts from the online round-trip save
# (tests/game/root/fixtures/online_save.json: its PvP quest done, so the load asks the server to
# make the player ready) past every quest, with the space button shown, the shipyard built and
# fusion cells to spend:
#  - the defender plays a moment: it registers, pushes its state with its ships and is made ready;
#    then it goes offline, as only players who are away are offered;
#  - the attacker opens the space map, sees the defender's marker, selects it, attacks through the
#    tooltip and fights with taps that fly at the opponent; its log shows "STARTING PVP, battle
#    id:", then "save battle" and "onBattleSaved" (counted only after the start), and the server holds the record once;
#  - the defender again: the space map brings the defence report, its replay plays at speed 4, and
#    the ships destroyed and the outcome in its log are those of the attacker's record.
# A wait holds the game's clock as well as the script, so the battle's 200 s are played frames
# before the wait for its end. Screenshots go to the folder given (build/screenshots/online/); each follows a wait for the log
# line it shows, so a missing milestone fails the run.
# Usage: online_pvp_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
db=${KORVANE_SERVER_DATABASE:?run under with_server.sh}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots" && shots=$(cd "$shots" && pwd)
fail() { echo "PVP SMOKE: $*"; exit 1; }
source "$here/new_game.sh"

# fixture NAME: the fixture save in the documents folder $dir/NAME, written as the game stores it.
fixture() {
  python3 - "$here" "$root/tests/game/root/fixtures/online_save.json" "$dir/$1" <<'PY' || fail "the fixture save could not be written"
import base64, json, os, sys
sys.path.insert(0, sys.argv[1])
import edit_save
doc = json.load(open(sys.argv[2]))
colony = doc["gameController"]
player = colony["player"]
player["menuState"] = {}
player["fusionCells"] = 5
player["permanentTriggers"]["shipyard_built"] = True
colony["uiState"]["space_button"] = True
edit_save.past_every_quest(doc, os.path.join(sys.argv[1], "..", "..", "bundle"))
edit_save.store_document(doc, sys.argv[3])
PY
}
# run NAME FRAMES [DOCS]: the program on frames of 1/10 s (a battle lasts 200 s of game time, and
# this keeps its frames few) with the script $dir/NAME.json and the documents
# folder $dir/DOCS (NAME when not given); its output in $dir/NAME.txt; fails on its exit code or a
# logged error.
run() {
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 900 "$exe" --headless --frames "$2" --dt 0.1 \
    --script "$dir/$1.json" --documents "$dir/${3:-$1}" >"$dir/$1.txt" 2>&1
  local rc=$?
  cat "$dir/$1.txt"
  [ $rc -eq 0 ] || fail "the run $1 exited $rc"
  if grep " ERROR: " "$dir/$1.txt"; then fail "the run $1 logged errors"; fi
  return 0
}
# wait_for FRAME TEXT [FRAMES [AFTER]]: holds the script until a line holding TEXT has come, counting
# only lines from the script frame AFTER on (so a line that came earlier does not count).
wait_for() { echo "{\"frame\": $1, \"type\": \"wait\", \"text\": \"$2\", \"frames\": ${3:-600}, \"after\": ${4:-0}},"; }
tap() { echo "{\"frame\": $1, \"type\": \"tap\", \"x\": $2, \"y\": $3},"; }
shot() { echo "{\"frame\": $1, \"type\": \"screenshot\", \"path\": \"$shots/$2.png\"}"; }
userid() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["userid"])' "$dir/$1/credentials.json" ||
    fail "the run $1 stored no credentials"
}
# Window pixels of the 1136 x 640 window.
SPACE="1085 590"

# --- the defender's state and readiness ------------------------------------------------------------
fixture defender
fixture attacker
echo "[$(login_wait 10) $(wait_for 15 "State Pushed") $(shot 20 pvp_defender_ready)]" >"$dir/d1.json"
run d1 25 defender
defender=$(userid defender)
python3 - "$db" "$defender" <<'PY' || exit 1
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("SELECT ready FROM pvp_players WHERE user_id = ?", (sys.argv[2],)).fetchone()
if row is None or row[0] != 1:
    sys.exit("PVP SMOKE: the defender is not ready on the server: %r" % (row,))
PY

# --- the attack -------------------------------------------------------------------------------------
# The space button; the marker's label at the first place of the map (it is ready some 5 s after the
# map opens); the tooltip's Attack button; then taps that fly the ship at the opponents (the
# pointers at the window's top edge) until the battle ends.
cat >"$dir/a1.json" <<JSON
[$(login_wait 10) $(tap 20 $SPACE) $(shot 190 pvp_map_opponent),
 $(tap 200 822 255) $(shot 215 pvp_attack_tooltip),
 $(tap 220 996 241) $(wait_for 221 "STARTING PVP, battle id:" 100)
 $(tap 350 855 60) $(tap 500 900 120) $(tap 650 900 120) $(tap 800 900 120) $(tap 1000 900 120)
 $(shot 1900 pvp_battle),
 $(wait_for 2400 "save battle" 10 222) $(wait_for 2401 "onBattleSaved" 100 222)
 $(shot 2420 pvp_battle_result)]
JSON
run a1 2425 attacker
attacker=$(userid attacker)
[ "$attacker" != "$defender" ] || fail "the two players share one account"
# The server holds the battle once, saved, between the two, with the record the attacker sent.
python3 - "$db" "$attacker" "$defender" "$dir/record.json" <<'PY' || exit 1
import base64, json, sqlite3, sys, zlib
rows = sqlite3.connect(sys.argv[1]).execute(
    "SELECT battle_id, attacker, defender, saved, result, record FROM battles").fetchall()
if len(rows) != 1:
    sys.exit("PVP SMOKE: the server holds %d battles, not the one fought" % len(rows))
battle, attacker, defender, saved, result, record = rows[0]
if (attacker, defender) != (sys.argv[2], sys.argv[3]) or saved != 1 or result not in (0, 1):
    sys.exit("PVP SMOKE: the server's battle is %r" % (rows[0][:5],))
raw = base64.b64decode(record)
try:
    data = json.loads(zlib.decompress(raw))
except zlib.error:
    data = json.loads(zlib.decompress(raw, -15))
if data.get("battleId") != battle:
    sys.exit("PVP SMOKE: the record names battle %r, not %r" % (data.get("battleId"), battle))
if bool(data["outcome"]["attacker_victory"]) != (result == 1):
    sys.exit("PVP SMOKE: the record's outcome %r is not the saved result %r" % (data["outcome"], result))
destroyed = sorted(e[2] for e in data["replay"] if e[0] == 8)
json.dump({"battle": battle, "result": result, "destroyed": destroyed}, open(sys.argv[4], "w"))
print("PVP SMOKE: battle %s saved, result %d, ships destroyed %r" % (battle, result, destroyed))
PY

# --- the defence report and its replay --------------------------------------------------------------
# The space button; the report's Replay button; the replay's 4x speed button; the replay's end as
# the record tells it.
outcome=$(python3 -c 'import json,sys; print("won" if json.load(open(sys.argv[1]))["result"] == 1 else "lost")' "$dir/record.json")
cat >"$dir/d2.json" <<JSON
[$(login_wait 10) $(tap 20 $SPACE) $(wait_for 21 "onBattles" 100) $(shot 67 pvp_defence_report),
 $(tap 110 418 505) $(wait_for 111 "STARTING REPLAY, battle id:" 100) $(shot 1900 pvp_replay),
 $(wait_for 2300 "Replay finished: the attacker $outcome" 10) $(shot 2320 pvp_replay_end)]
JSON
run d2 2330 defender
# The ships destroyed: the same in the attacker's log, its record and the replay's log.
destroyed() { grep -o "SHIP DESTROYED, TEAM: [0-9]* INDEX: [0-9]*" "$dir/$1.txt" | sed 's/.*INDEX: //' | sort -n | tr '\n' ' '; }
recorded=$(python3 -c 'import json,sys; print(" ".join(str(i) for i in json.load(open(sys.argv[1]))["destroyed"]))' "$dir/record.json")
[ "$(destroyed a1)" = "$(echo $recorded | tr ' ' '\n' | sed '/^$/d' | sort -n | tr '\n' ' ')" ] ||
  fail "the attacker's log destroyed ships '$(destroyed a1)', its record '$recorded'"
[ "$(destroyed d2)" = "$(destroyed a1)" ] || fail "the replay destroyed ships '$(destroyed d2)', the attack '$(destroyed a1)'"
for shot in pvp_defender_ready pvp_map_opponent pvp_attack_tooltip pvp_battle pvp_battle_result pvp_defence_report \
  pvp_replay pvp_replay_end; do
  [ "$(stat -c %s "$shots/$shot.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $shot is missing or blank"
done
echo "PVP SMOKE: ok"
