#!/usr/bin/env bash
# The space and battle popups a player opens, in the real desktop program, headless, on a fixed
# frame step, against the project's server on loopback (run under with_server.sh, which gives the
# server's database in KORVANE_SERVER_DATABASE; seed_server.py fills it with the player's account,
# an opponent ready to be attacked with its stored ship and rating, and a battle it fought against
# the player). The game logs in to the seeded player account from fixture saves past every quest
# (one of them in the middle of the ship repair quest), and each popup is opened by taps as a
# player opens it:
#  - attack: the space map (the defence report of the seeded battle closed first), the seeded
#    opponent's marker, whose tooltip (the PvP attack popup) offers the attack; its Attack button
#    asks the server for the battle, which starts: the server holds the new battle between the two
#    accounts, and the space stay's inventory in the stored save has paid the fusion cell;
#  - naming: the repair quest at its last lines before the ship is named: the Captain's lines are
#    tapped through, the naming popup opens; a tap on the name field (the desktop has no on-screen
#    keyboard: it fills in the development name) and Confirm store the name in the ship record;
#  - battle: the colony's alien hive selected, its Attack button and the "Yes" of the attack
#    offer send the workers into battle; the battle HUD's Surrender and its "Yes" retreat, and the
#    ground battle result popup shows the defeat; its close button takes it away;
#  - collectibles: the build menu's veggie farm, whose cost holds graphene the colony lacks, opens
#    the missing collectibles popup; "Construct anyway" starts the placement and the stored save
#    holds the placement and the mission tech the choice grants;
#  - shipyard: the repair quest waiting on the hangar's port, the shipyard just built: while the
#    port opens the hangar still stands for the shipyard, so a tap on it selects the shipyard, whose
#    one button, Info, opens the shipyard popup; its cancel region closes it.
# Each run waits for the popup's class name in the line logged when it shows ("Shown: <class>")
# and for its outcome; the stored documents are checked. The ship designer's information dialog is
# opened by nothing in the game, so no run opens it. A screenshot of each popup goes to the folder
# given (build/screenshots/popups/).
# Usage: with_server.sh SERVER popups_space_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
db=${KORVANE_SERVER_DATABASE:?run under with_server.sh}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir=${POPUPS_SMOKE_DIR:-$(mktemp -d)}
[ -n "${POPUPS_SMOKE_DIR:-}" ] || trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots" && shots=$(cd "$shots" && pwd)
fail() { echo "POPUPS SPACE SMOKE: $*"; exit 1; }
source "$here/new_game.sh"
source "$here/popups_steps.sh"

# The fixture saves, as JSON records: the player's (past every quest), the opponent's, and the
# player's at two points of the ship repair quest.
python3 - "$here" "$root/tests/game/root/fixtures/online_save.json" "$dir" <<'PY' || fail "the fixture saves could not be written"
import json, os, sys, time
sys.path.insert(0, sys.argv[1])
import edit_save
bundle = os.path.join(sys.argv[1], "..", "..", "bundle")
doc = json.load(open(sys.argv[2]))
edit_save.seeded_player(doc, bundle)
colony = doc["gameController"]
colony["dynamicDialogs"]["shownDialogs"]["marketplace_introduction"] = True
# Saved just now: no while-away report over the first frames.
colony["deviceTimeAtThisSave"] = doc["timestamp"] = time.time()
json.dump(doc, open(os.path.join(sys.argv[3], "player.json"), "w"))
opponent = edit_save.seeded_opponent(doc)
json.dump(opponent, open(os.path.join(sys.argv[3], "opponent.json"), "w"))

# The repair quest on its Captain's lines before the naming: every earlier step done, as the
# quest's own save leaves them (each kind of step reads its own flag of the record).
naming = json.loads(json.dumps(doc))
quests = json.load(open(os.path.join(bundle, "config", "quests", "quests_release.json"), encoding="utf-8"))["achievements"]
steps = quests["mission_shipyard"]["levels"][0]["task"]["tasks"]
lines = next(i for i, s in enumerate(steps) if s["id"] == "select_ship_name") - 1
done = {"complete": True, "skip": True, "event_fired": True, "count": 1}
records = [dict(done) if i < lines else {} for i in range(len(steps))]
achievements = naming["achievements"]
achievements["completedQuests"].pop("mission_shipyard", None)
achievements["currentQuests"] = ["mission_shipyard"]
achievements["quests"] = {"mission_shipyard": {"currentLevel": 1, "levels": [
    {"claimed": False, "task": {"currentTask": lines + 1, "tasks": records}}]}}
json.dump(naming, open(os.path.join(sys.argv[3], "naming.json"), "w"))
# The veggie farm buildable: its cost holds graphene, which the colony lacks.
coll = json.loads(json.dumps(doc))
coll["gameController"]["player"]["techTree"]["unlocked"]["veggie_farm_tech"] = True
json.dump(coll, open(os.path.join(sys.argv[3], "coll.json"), "w"))
# The repair quest waiting on the hangar's port: the shipyard built, the hangar still housing the
# wreck's repair (its first state), so it stands for the shipyard until its port has opened.
yard = json.loads(json.dumps(naming))
wait = next(i for i, s in enumerate(steps) if s.get("event") == "hangar_animation_ended")
yard["achievements"]["quests"]["mission_shipyard"]["levels"][0]["task"] = {
    "currentTask": wait + 1, "tasks": [dict(done) if i < wait else {} for i in range(len(steps))]}
triggers = yard["gameController"]["player"]["permanentTriggers"]
triggers.pop("hangar_idle_port", None)
triggers.update({"shipyard_built": True, "hangar_built": True})
# The wreck went when the port's site was placed where it lay.
objects = [o for o in yard["gameController"]["mapObjects"] if not o["__id"].endswith(".CrashedShip")]
yard["gameController"]["mapObjects"] = objects
hangar = next(o for o in objects if o["__id"].endswith(".Hangar"))
hangar["state"] = 1
hangar["building"]["pos"] = [-33, 182]
objects.append({"__id": "class korvane.game.map.buildings.Shipyard", "building": {
    "bonus": 1, "id": "shipyard", "variation": 1, "rotation": 1, "pos": [-30, 176], "enabled": True,
    "efficiencyBoost": {}, "disabledStaff": 0}, "constructing": False})
json.dump(yard, open(os.path.join(sys.argv[3], "shipyard.json"), "w"))
PY
python3 "$here/seed_server.py" "$db" "$dir/seeded" "$dir/player.json" "$dir/opponent.json" "$dir/seed.json" ||
  fail "the server's database could not be seeded"

# --- the PvP attack popup --------------------------------------------------------------------------
# The seeded account: its space map first reports the seeded battle, whose Close button ends the
# report. The opponent's marker (ready some 5 s after the map opens, over mission 2's button) opens
# its tooltip; the tooltip's Attack button asks the server, which accepts: the battle starts.
store attack
script attack <<JSON
$(login_wait 30) $(tap 70 1085 590) $(wait_for 71 "Space map shown" 300 70)
$(wait_for 72 "Shown: korvane.game.spacemap.PvpDefensePopup" 100) $(tap 140 717 504)
$(tap 400 822 255) $(wait_for 401 "Shown: korvane.game.space.PvpAttackPopup" 60) $(shot 430 pvp_attack)
$(tap 440 996 241) $(wait_for 441 "STARTING PVP, battle id:" 150)
JSON
run attack 460 attack
battle=$(grep -o "STARTING PVP, battle id: [0-9a-f]*" "$dir/attack.txt" | head -1 | sed 's/.*: //')
[ -n "$battle" ] || fail "the attack's log names no battle"
# The server holds the battle the attack started, between the player and the seeded opponent.
python3 - "$db" "$battle" "$(seed player)" "$(seed opponent)" <<'PY' || exit 1
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("SELECT attacker, defender FROM battles WHERE battle_id = ?", (sys.argv[2],)).fetchone()
if row != (sys.argv[3], sys.argv[4]):
    sys.exit("POPUPS SPACE SMOKE: the server's battle %s is %r, not the player's attack on the opponent" % (sys.argv[2], row))
PY

# --- the ship naming popup ---------------------------------------------------------------------------
# The repair quest's last two lines: a tap ends each line's typing, the next tap goes on, and the
# Captain's line closes on its "Got it" button; the naming popup opens. A tap on the field starts
# the text entry (the popup moves up out of the keyboard's way); the name is typed one key a frame
# and confirmed. The save a minute of play later holds the name and the quest past its naming.
store naming "$dir/naming.json" && new_device "$dir/naming"
script naming <<JSON
$(login_wait 30) $(tap 70 568 320) $(tap 110 568 320) $(tap 150 568 320) $(tap 190 506 595)
$(wait_for 191 "Shown: korvane.ui.popups.ShipNamingPopup" 100) $(tap 250 568 300) $(type_text 260 "Nebula Wing")
$(shot 290 ship_naming) $(tap 300 652 332) $(wait_for 1900 "Game saved into" 90 301)
JSON
run naming 1910 naming
python3 - "$(doc naming)" "$root/bundle/config/quests/quests_release.json" <<'PY' || fail "the ship's name is not in the stored colony"
import json, sys
doc = json.loads(sys.argv[1])
name = doc["gameController"]["player"]["ships"]["ship"].get("name")
if name != "Nebula Wing":
    sys.exit("POPUPS SPACE SMOKE: the stored ship is named %r" % (name,))
steps = json.load(open(sys.argv[2]))["achievements"]["mission_shipyard"]["levels"][0]["task"]["tasks"]
naming = next(i for i, s in enumerate(steps) if s["id"] == "select_ship_name") + 1
quest = doc["achievements"]["quests"].get("mission_shipyard", {})
current = quest.get("levels", [{}])[0].get("task", {}).get("currentTask", 0)
if current <= naming:
    sys.exit("POPUPS SPACE SMOKE: the stored repair quest is on step %r, not past the naming (%d)" % (current, naming))
PY

# --- the ground battle result popup ------------------------------------------------------------------
# The view slid up to the alien hive; a tap on it selects it, the selection's Attack button offers
# the attack and its "Yes" sends the colony's one armed worker. The battle HUD's Surrender and the
# retreat's "Yes" end it: the result popup shows the defeat; its X closes it. The save a minute of
# play later holds the hive standing, unhurt.
store battle && new_device "$dir/battle"
script battle <<JSON
$(login_wait 30) $(drag 50 600 450 600 250) $(tap 100 760 420) $(tap 140 567 605) $(tap 180 730 470) $(tap 300 68 616)
$(tap 350 730 470) $(wait_for 351 "Shown: korvane.ui.popup.BattleResultPopup" 60) $(shot 410 battle_result)
$(tap 420 907 145) $(shot 460 battle_result_closed) $(wait_for 1900 "Game saved into" 90 421)
JSON
run battle 1910 battle
python3 - "$(doc battle)" "$dir/player.json" <<'PY' || fail "the retreat is not in the stored colony"
import json, sys
after, before = json.loads(sys.argv[1])["gameController"], json.load(open(sys.argv[2]))["gameController"]
hive = lambda colony: [o for o in colony["mapObjects"] if o["__id"].endswith(".AlienHive")]
# Its aliens breed on meanwhile; its health is the fixture's, as nobody reached it.
if len(hive(after)) != 1 or not hive(after)[0].get("alive") or hive(after)[0].get("health") != hive(before)[0]["health"]:
    sys.exit("POPUPS SPACE SMOKE: after the retreat the stored hives are %r" % (hive(after),))
PY

# --- the missing collectibles popup ------------------------------------------------------------------
# The build button opens the shop on its food; the veggie farm's card asks for graphene the colony
# lacks, so the notice opens; "Construct anyway" starts the placement. The save a minute of play
# later holds the placement under way and the mission tech the choice grants.
store collectibles "$dir/coll.json" && new_device "$dir/collectibles"
script collectibles <<JSON
$(login_wait 30) $(tap 60 40 600) $(tap 110 135 400) $(wait_for 111 "Shown: korvane.ui.popups.Popup" 60)
$(shot 150 missing_collectibles) $(tap 160 700 471) $(shot 200 missing_collectibles_construct)
$(wait_for 1900 "Game saved into" 90 161)
JSON
run collectibles 1910 collectibles
python3 - "$(doc collectibles)" <<'PY' || fail "the placement and the mission tech are not in the stored colony"
import json, sys
player = json.loads(sys.argv[1])["gameController"]["player"]
if player["menuState"].get("buildingId") != "veggie_farm":
    sys.exit("POPUPS SPACE SMOKE: the stored placement is %r" % (player["menuState"],))
if not player["techTree"].get("missionTech", {}).get("short_on_collectible"):
    sys.exit("POPUPS SPACE SMOKE: the stored mission techs are %r" % (player["techTree"].get("missionTech"),))
PY

# --- the shipyard popup ------------------------------------------------------------------------------
# The loaded shipyard opens the hangar's port, which takes a second of play; until it has opened the
# hangar stands for the shipyard. A tap on the hangar selects the shipyard with its one Info button;
# the popup it opens breathes about its place, and its X, tapped where all its poses cover, closes
# it before the Captain's next line comes. Where the popup stood the map shows again.
store shipyard "$dir/shipyard.json" && new_device "$dir/shipyard"
script shipyard <<JSON
$(login_wait 30) $(tap 41 487 247) $(tap 51 568 600) $(wait_for 52 "Shown: korvane.ui.hud.buildings.PopupShipyard" 60)
$(shot 60 shipyard) $(tap 62 893 131) $(shot 68 shipyard_closed)
JSON
run shipyard 70 shipyard
pixel() { python3 "$here/png_pixel.py" "$shots/$1.png" "$2" "$3"; }
[ "$(pixel shipyard 570 420)" != "$(pixel shipyard_closed 570 420)" ] || fail "the shipyard popup is still shown after its X"

for shot in pvp_attack ship_naming battle_result battle_result_closed missing_collectibles missing_collectibles_construct shipyard shipyard_closed; do
  [ "$(stat -c %s "$shots/$shot.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $shot is missing or blank"
done
echo "POPUPS SPACE SMOKE: ok"
