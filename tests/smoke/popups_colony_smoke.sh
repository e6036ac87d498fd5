#!/usr/bin/env bash
# The colony's own popups a player opens, in the real desktop program, headless, on a fixed frame
# step, against the project's server on loopback (run under with_server.sh, which gives the
# server's database in KORVANE_SERVER_DATABASE; seed_server.py fills it with the player's account
# and an opponent). The game logs in to the seeded player account from a fixture save past every
# quest with the shipyard built, then each popup is opened by taps as a player opens them: the
# while-away report of a save half a day old, the daily login reward (claimed, and its payout and
# claim in the stored save), the info popups of the main warehouse (the main ship), the garage, the
# logistics centre, the power generator, the residence, the expedition centre, the wonder and a
# construction site (with the merchant's delivery of its missing materials, paid
# and stored), the damaged ship warning before mission 1 and the marketplace sale popup.
# Each run waits for the popup's class name in the line the popup stacks log when they show it
# ("Shown: <class>") and, where there is one, for its outcome in the log and the stored document.
# A screenshot of each popup goes to the folder given (build/screenshots/popups/).
# Usage: popups_colony_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
db=${KORVANE_SERVER_DATABASE:?run under with_server.sh}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir=${POPUPS_SMOKE_DIR:-$(mktemp -d)}
[ -n "${POPUPS_SMOKE_DIR:-}" ] || trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots" && shots=$(cd "$shots" && pwd)
fail() { echo "POPUPS COLONY SMOKE: $*"; exit 1; }
source "$here/new_game.sh"
source "$here/popups_steps.sh"

# The fixture saves: the player's and the opponent's, as JSON records.
python3 - "$here" "$root/tests/game/root/fixtures/online_save.json" "$dir" <<'PY' || fail "the fixture saves could not be written"
import json, os, sys
sys.path.insert(0, sys.argv[1])
import edit_save
doc = json.load(open(sys.argv[2]))
edit_save.seeded_player(doc, os.path.join(sys.argv[1], "..", "..", "bundle"))
colony = doc["gameController"]
colony["dynamicDialogs"]["shownDialogs"]["marketplace_introduction"] = True
# The camera stops at the map's edge before the fixture's row of buildings is all in view: the
# buildings whose popups are opened and that stand out of reach are moved onto open ground in view.
moves = {"main_warehouse": [-37, 195], "house_1": [-38, 185], "garage": [-28, 191], "block_factory": [-33, 175]}
for o in colony["mapObjects"]:
    b = o.get("building") or o.get("logisticsCenter", {}).get("building") or {}
    if b.get("id") in moves and ("Foundation" in o["__id"]) == (b["id"] == "block_factory"):
        b["pos"] = moves[b["id"]]
json.dump(doc, open(os.path.join(sys.argv[3], "player.json"), "w"))
# The buildings save: the same colony after the merchant's first visit, which opens the merchant's
# offer of a construction site's missing materials.
buildings = json.loads(json.dumps(doc))
buildings["gameController"]["player"]["permanentTriggers"]["merchant_was_presented"] = True
json.dump(buildings, open(os.path.join(sys.argv[3], "buildings_save.json"), "w"))
# The while-away save: the same colony saved half a day before the first frame with food in store,
# so its residents eat meanwhile.
import time
away = json.loads(json.dumps(doc))
away["gameController"]["deviceTimeAtThisSave"] = away["timestamp"] = time.time() - 43200
slots = away["gameController"]["mapObjects"][0]["logisticsCenter"]["slots"]
for food in ("fruit", "veggie", "water"):
    slots[food] = {"__id": "class korvane.game.items.Slot", "contentType": food, "numContent": 20}
json.dump(away, open(os.path.join(sys.argv[3], "away_save.json"), "w"))
# The daily reward save: the last reward claimed on a day long past, so the next one is day 1's.
daily = json.loads(json.dumps(doc))
daily["gameController"]["player"]["dailyReward"] = {
    "reward": 4, "currentTime": {"year": 2020, "yday": 10}, "nextTime": {"year": 2020, "yday": 11}}
json.dump(daily, open(os.path.join(sys.argv[3], "daily_save.json"), "w"))
# The damaged ship save: saved just now (the ship repairs over the time away) with the ship at a
# third of its health and space food for a mission.
damaged = json.loads(json.dumps(doc))
damaged["gameController"]["deviceTimeAtThisSave"] = damaged["timestamp"] = time.time()
damaged["gameController"]["player"]["ships"]["ship"]["health"] = 0.3
damaged["gameController"]["player"]["spaceFood"] = 50
json.dump(damaged, open(os.path.join(sys.argv[3], "damaged_save.json"), "w"))
opponent = edit_save.seeded_opponent(doc)
json.dump(opponent, open(os.path.join(sys.argv[3], "opponent.json"), "w"))
PY
python3 "$here/seed_server.py" "$db" "$dir/seeded" "$dir/player.json" "$dir/opponent.json" "$dir/seed.json" ||
  fail "the server's database could not be seeded"
# to_buildings FRAME: the view slid up and right to the colony's buildings (twice: it stops at the
# map's edge).
to_buildings() { drag "$1" 900 150 400 450; drag $(($1 + 30)) 900 150 400 450; }

# --- the while-away report ------------------------------------------------------------------------
# The game's clock follows the server's, so the time away is the save's own time: the fixture saved
# half a day ago. The load catches up that time and reports what was eaten; its close button ends it.
store away "$dir/away_save.json" && new_device "$dir/away"
script away <<JSON
$(login_wait 30) $(wait_for 41 "Shown: korvane.ui.popups.SimulationPopup" 100) $(shot 80 while_away)
JSON
run away 90 away

# --- the daily login reward -----------------------------------------------------------------------
# Offered after the login with the shipyard built; a tap outside its window claims day 1 (2 credits
# and 25 space cash) and closes it. The save a minute of play later holds the payout and the claim.
store daily "$dir/daily_save.json" && new_device "$dir/daily"
script daily <<JSON
$(login_wait 30) $(wait_for 41 "Shown: korvane.ui.popups.DailyRewardPopup" 100) $(shot 80 daily_reward)
$(tap 90 1110 620) $(wait_for 91 "Daily reward claimed: day 1 paid credits 2 spacecash 25" 60)
$(wait_for 1850 "Game saved into" 90 92)
JSON
run daily 1860 daily
python3 - "$(doc daily)" "$dir/daily_save.json" <<'PY' || fail "the daily reward is not in the stored colony"
import json, sys
player = json.loads(sys.argv[1])["gameController"]["player"]
before = json.load(open(sys.argv[2]))["gameController"]["player"]
if player["credits"] != before["credits"] + 2 or player["spacecash"] != before["spacecash"] + 25:
    sys.exit("POPUPS COLONY SMOKE: the stored colony has %r credits and %r space cash" % (player["credits"], player["spacecash"]))
if player["dailyReward"].get("reward") != 1:
    sys.exit("POPUPS COLONY SMOKE: the stored daily reward record is %r" % player["dailyReward"])
PY

# --- the building info popups ---------------------------------------------------------------------
# A tap on the building selects it; the info button in the middle of the selection row opens its
# popup (the row is centred: its place depends on the building's other buttons). A tap anywhere on
# the building's picture selects it, its upper part too. Each starts from the fixture (the player's
# save unless another is given) on a device of its own (a new account: the seeded one's server
# save moves on with every run).
building_popup() {
  local name=$1 x=$2 y=$3 class=$4 info=${5:-567} save=${6:-$dir/player.json}
  store "$name" "$save" && new_device "$dir/$name"
  script "$name" <<JSON
$(login_wait 30) $(to_buildings 70) $(tap 150 "$x" "$y") $(tap 170 "$info" 600)
$(wait_for 171 "Shown: korvane.ui.hud.buildings.$class" 60) $(shot 200 "$name")
JSON
  run "$name" 210 "$name"
}
building_popup main_ship 520 130 PopupShip
building_popup garage 615 300 PopupGarage
building_popup warehouse 950 200 PopupWarehouse
building_popup production 815 130 PopupProduction 524
building_popup residence 360 240 PopupResidence 524
building_popup expedition 1030 245 PopupExpedition 611
building_popup wonder 1000 450 PopupWonder 524

# --- the construction site and the merchant's offer -----------------------------------------------
# The block factory's site waits for building blocks, dust and hydraulic parts; its popup offers
# the missing blocks and dust for credits, and the buy button delivers them at once. The save a
# minute later holds the delivered dust and the credits paid.
store site "$dir/buildings_save.json" && new_device "$dir/site"
script site <<JSON
$(login_wait 30) $(to_buildings 70) $(tap 150 280 390) $(tap 170 524 600)
$(wait_for 171 "Shown: korvane.ui.hud.buildings.PopupFoundation" 60) $(shot 200 construction_site)
$(tap 210 847 484) $(wait_for 1850 "Game saved into" 90 212)
JSON
run site 1860 site
python3 - "$(doc site)" "$dir/buildings_save.json" <<'PY' || fail "the merchant's delivery is not in the stored colony"
import json, sys
colony = json.loads(sys.argv[1])["gameController"]
before = json.load(open(sys.argv[2]))["gameController"]["player"]
site = [o for o in colony["mapObjects"] if "Foundation" in o["__id"] and o["building"]["id"] == "block_factory"]
dust = site[0]["stateData"]["input"]["dust"]["numContent"] if site else None
if dust != 30:
    sys.exit("POPUPS COLONY SMOKE: the stored site holds %r dust, not the 30 it needs" % dust)
if not colony["player"]["credits"] < before["credits"]:
    sys.exit("POPUPS COLONY SMOKE: the stored colony has %r credits, %r before the purchase" % (colony["player"]["credits"], before["credits"]))
PY

# --- the damaged ship warning ----------------------------------------------------------------------
# The space button, mission 1's briefing and its attack button: with the ship this damaged the
# warning opens in the briefing's place.
store damaged "$dir/damaged_save.json" && new_device "$dir/damaged"
script damaged <<JSON
$(login_wait 30) $(tap 60 1085 590) $(wait_for 62 "Space map shown" 300 60)
$(tap 200 713 315) $(wait_for 202 "Briefing of mission 1 open" 180 200)
$(tap 290 567 484) $(wait_for 291 "Shown: korvane.ui.ShipDamagedPopups.ShipDamagedPopup" 100) $(shot 350 damaged_ship)
JSON
run damaged 360 damaged

# --- the marketplace sale popup --------------------------------------------------------------------
# The HUD's Market button opens the player's own shelf; its first free slot offers the sale.
store sale && new_device "$dir/sale"
script sale <<JSON
$(login_wait 30) $(tap 60 50 145) $(tap 130 384 240) $(wait_for 131 "Shown: ostrane.ui.popups.CreateSalePopup" 100)
$(shot 190 market_sale)
JSON
run sale 200 sale

for shot in market_sale while_away daily_reward main_ship garage warehouse production residence expedition wonder \
  construction_site damaged_ship; do
  [ "$(stat -c %s "$shots/$shot.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $shot is missing or blank"
done
echo "POPUPS COLONY SMOKE: ok"
