#!/usr/bin/env bash
# The real desktop program from a clean documents folder, headless, on a fixed frame step: a new
# colony from the bundle's default save, its first quest played: the opening tapped through and the
# main warehouse placed by touch. Checks that the load
# logs no error, that the save written after a minute of play holds the finished main warehouse and
# keeps the default save's three mine spots on the mine areas and its three
# hives with their aliens, and that two runs of one script draw the same picture. Leaves the
# screenshots in the folder given (build/screenshots/colony/): the start area under the fog's
# edge, the next quest's first line over the colony.
# Usage: colony_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots"
fail() { echo "COLONY SMOKE: $*"; exit 1; }

source "$(dirname "$0")/new_game.sh"
# The new game's first quest (new_game.sh): its opening tapped through, then the main warehouse
# placed by touch where the quest forces it: the build button, the card of the shop's Utilities
# tab, the preview dragged onto the grey ghost, the construct part of the bubble; it needs no
# materials and no time, so it stands at once with the starting stock and the quest is done. The
# space battle quest follows at once with the captain's line over the colony, and its touch filter
# holds the drag that would slide the view up: the last shot shows that line.
steps() {
  cat <<JSON
[$(new_game_intro 30)
 {"frame": 580, "type": "screenshot", "path": "$1/new_colony.png"},
 $(first_quest_placement 30)
 {"frame": 700, "type": "screenshot", "path": "$1/shop_utilities.png"},
 {"frame": 800, "type": "screenshot", "path": "$1/main_warehouse_preview.png"},
 {"frame": 900, "type": "screenshot", "path": "$1/main_warehouse.png"},
 {"frame": 905, "type": "quests"},
 {"frame": 930, "type": "down", "x": 568, "y": 500},
 {"frame": 932, "type": "move", "x": 568, "y": 420},
 {"frame": 934, "type": "move", "x": 568, "y": 340},
 {"frame": 936, "type": "move", "x": 568, "y": 260},
 {"frame": 938, "type": "up", "x": 568, "y": 260},
 {"frame": 1040, "type": "screenshot", "path": "$1/new_colony_hive.png"}]
JSON
}
# run N SHOT_FOLDER FRAMES: frames of 1/30 s (2000 reach past the periodic save at 60 s of play).
run() {
  steps "$2" >"$dir/steps$1.json"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 580 "$exe" --headless --frames "$3" --dt 0.0333333 \
    --script "$dir/steps$1.json" --documents "$dir/documents$1" >"$dir/out$1.txt" 2>&1
}
mkdir -p "$dir/second"
run 1 "$shots" 2000; rc=$?
cat "$dir/out1.txt"
[ $rc -eq 0 ] || fail "exit code $rc"
grep -q " ERROR: " "$dir/out1.txt" && fail "the new colony's load logged errors"
grep -q "Frame 905 quests: mission_friends_and_neighbours level 1/1 step 1/26; completed: mission_new_home" "$dir/out1.txt" ||
  fail "the first quest is not done, or the space battle quest not current, once the main warehouse stands"
for shot in new_colony shop_utilities main_warehouse_preview main_warehouse new_colony_hive; do
  [ "$(stat -c %s "$shots/$shot.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $shot is missing or blank"
done
python3 - "$dir/documents1/user_data.json" <<'PY' || exit 1
import base64, json, sys
doc = json.loads(base64.b64decode(open(sys.argv[1], "rb").read()))
gc = doc["gameController"]
if not gc["colonyAge"] >= 55:
    sys.exit("COLONY SMOKE: the last save is not the periodic one (colony age %r)" % gc["colonyAge"])
objects = gc["mapObjects"]
spots = sorted((o["id"], tuple(o["pos"])) for o in objects if o.get("__id") == "class korvane.game.map.buildings.UnbuiltMine")
want = sorted([("titanium_mine", (-11, 229)), ("copper_mine", (10, 217)), ("silicon_mine", (25, 218))])
if spots != want:
    sys.exit("COLONY SMOKE: the saved mine spots are %r" % spots)
mains = [o for o in objects if o.get("__id") == "class korvane.game.map.buildings.MainWarehouse"]
if len(mains) != 1:
    sys.exit("COLONY SMOKE: the save holds %d main warehouses, not one" % len(mains))
stock = sum(slot.get("numContent", 0) for slot in mains[0]["logisticsCenter"].get("slots", {}).values())
if not stock > 0:
    sys.exit("COLONY SMOKE: the main warehouse stands without the starting stock")
hives = {o["id"]: o for o in objects if o.get("__id") == "class korvane.game.map.objects.AlienHive"}
if sorted(hives) != ["big_hive", "medium_hive", "small_hive"]:
    sys.exit("COLONY SMOKE: the saved hives are %r" % sorted(hives))
for name, hive in hives.items():
    if hive.get("alive") is not True or not sum(hive.get("aliens", {}).values()) > 0:
        sys.exit("COLONY SMOKE: the hive %s is saved without its aliens: %r" % (name, hive))
PY
# A start from that save: the restored main warehouse sends its first-time workers out. Round trip:
# that start's save, read back and written again at once, gives the same document except the save
# times and what a load re-draws (where the workers stand).
start() {
  cp -r "$dir/documents$1" "$dir/documents$2" && new_device "$dir/documents$2"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 "$exe" --headless --frames 150 --dt 0.0333333 \
    --documents "$dir/documents$2" >"$dir/out$2.txt" 2>&1 || { cat "$dir/out$2.txt"; fail "the start from save $1 failed"; }
  if grep -q " ERROR: " "$dir/out$2.txt"; then cat "$dir/out$2.txt"; fail "the start from save $1 logged errors"; fi
}
start 1 3
start 3 4
python3 - "$dir/documents3/user_data.json" <<'PY' || exit 1
import base64, json, sys
gc = json.loads(base64.b64decode(open(sys.argv[1], "rb").read()))["gameController"]
main = [o for o in gc["mapObjects"] if o.get("__id") == "class korvane.game.map.buildings.MainWarehouse"]
if not main or not main[0].get("ftuePeeps"):
    sys.exit("COLONY SMOKE: the restored main warehouse sent out no first-time workers")
PY
python3 - "$dir/documents3/user_data.json" "$dir/documents4/user_data.json" <<'PY' || exit 1
import base64, json, sys
def read(path):
    doc = json.loads(base64.b64decode(open(path, "rb").read()))
    doc.pop("timestamp", None)
    doc["gameController"].pop("deviceTimeAtThisSave", None)
    # The game's clock follows the server's, measured anew at every login.
    doc["gameController"].get("player", {}).pop("timeAdjustment", None)
    # The crates count the (real) time away between the two runs towards their next drop.
    doc["gameController"].get("collectablesPackController", {}).pop("timeSincePackPickup", None)
    return doc
def redrawn(value):
    # A worker's record keeps where it stood; a load puts it back on its way.
    if isinstance(value, dict):
        out = {k: redrawn(v) for k, v in value.items()}
        if str(out.get("__id", "")).endswith(".Peep"):
            for key in ("pos", "position", "loc", "cell"):
                out.pop(key, None)
        return out
    if isinstance(value, list):
        return [redrawn(v) for v in value]
    return value
a, b = redrawn(read(sys.argv[1])), redrawn(read(sys.argv[2]))
if a == b:
    sys.exit(0)
for key in sorted(set(a["gameController"]) | set(b["gameController"])):
    if a["gameController"].get(key) != b["gameController"].get(key):
        print("COLONY SMOKE: the round trip changed gameController.%s:\n  %s\n  %s" % (
            key, json.dumps(a["gameController"].get(key))[:600], json.dumps(b["gameController"].get(key))[:600]))
for key in sorted(set(a) | set(b)):
    if key != "gameController" and a.get(key) != b.get(key):
        print("COLONY SMOKE: the round trip changed %s" % key)
sys.exit("COLONY SMOKE: the save read back and written again differs")
PY

# --- Run 2: a colony at work, from run 1's save --------------------------------------------------
# The rewards that unlock the power generator, the veggie farm and the sand road come later in
# the game, so the script writes those techs into the save first (edit_save.py keeps the
# document's format and checksum). A quest of the tutorial hides the build button until a later
# quest shows it again; that later quest has not come in this save, so its button is shown here.
# The space battle quest that follows the first one holds every touch from its first step on, and
# the colony's quests after it speak and restrict the shop: they are marked completed
# (new_game.sh's past_the_opening).
# Then by touch: the first-time workers walk out of the main warehouse; a power generator
# (Resources tab) and a veggie farm (Food tab) are dragged onto open ground and confirmed (each
# has one rotation, so the placement has nothing to turn); workers carry their materials to the
# sites, which stand under the construction shader until built; the farm, powered by the
# generator, grows veggies that a worker carries to the main warehouse; a sand road is drawn in
# the road designer (Urban tab) and built; the farm is selected. Frames of 1/30 s: 3800 reach
# past the second periodic save, which holds all of it.
steps2() {
  cat <<JSON
[$(login_wait 30)
 {"frame": 60, "type": "screenshot", "path": "$1/first_time_workers.png"},
 {"frame": 110, "type": "tap", "x": 40, "y": 600},
 {"frame": 140, "type": "tap", "x": 518, "y": 595},
 {"frame": 180, "type": "tap", "x": 135, "y": 340},
 {"frame": 220, "type": "down", "x": 585, "y": 230},
 {"frame": 222, "type": "move", "x": 540, "y": 280},
 {"frame": 224, "type": "move", "x": 480, "y": 340},
 {"frame": 226, "type": "move", "x": 440, "y": 400},
 {"frame": 228, "type": "move", "x": 420, "y": 430},
 {"frame": 230, "type": "up", "x": 420, "y": 430},
 {"frame": 235, "type": "screenshot", "path": "$1/power_generator_preview.png"},
 {"frame": 240, "type": "tap", "x": 387, "y": 307},
 {"frame": 280, "type": "tap", "x": 40, "y": 600},
 {"frame": 310, "type": "tap", "x": 318, "y": 595},
 {"frame": 350, "type": "tap", "x": 135, "y": 340},
 {"frame": 390, "type": "down", "x": 585, "y": 230},
 {"frame": 392, "type": "move", "x": 520, "y": 220},
 {"frame": 394, "type": "move", "x": 440, "y": 200},
 {"frame": 396, "type": "move", "x": 360, "y": 185},
 {"frame": 398, "type": "move", "x": 300, "y": 180},
 {"frame": 400, "type": "up", "x": 300, "y": 180},
 {"frame": 405, "type": "screenshot", "path": "$1/veggie_farm_preview.png"},
 {"frame": 410, "type": "tap", "x": 258, "y": 67},
 {"frame": 600, "type": "screenshot", "path": "$1/workers_carry_materials.png"},
 {"frame": 1200, "type": "screenshot", "path": "$1/construction_site.png"},
 {"frame": 2100, "type": "screenshot", "path": "$1/farm_product_carried.png"},
 {"frame": 2150, "type": "tap", "x": 40, "y": 600},
 {"frame": 2180, "type": "tap", "x": 618, "y": 595},
 {"frame": 2220, "type": "tap", "x": 135, "y": 340},
 {"frame": 2260, "type": "down", "x": 520, "y": 490},
 {"frame": 2263, "type": "move", "x": 560, "y": 470},
 {"frame": 2266, "type": "move", "x": 600, "y": 450},
 {"frame": 2269, "type": "move", "x": 640, "y": 430},
 {"frame": 2272, "type": "move", "x": 660, "y": 420},
 {"frame": 2275, "type": "up", "x": 660, "y": 420},
 {"frame": 2290, "type": "screenshot", "path": "$1/road_designer.png"},
 {"frame": 2300, "type": "tap", "x": 523, "y": 603},
 {"frame": 2330, "type": "tap", "x": 567, "y": 603},
 {"frame": 2360, "type": "screenshot", "path": "$1/sand_road.png"},
 {"frame": 2380, "type": "tap", "x": 330, "y": 232},
 {"frame": 2420, "type": "screenshot", "path": "$1/building_selected.png"}]
JSON
}
cp -r "$dir/documents1" "$dir/documents5" && new_device "$dir/documents5"
python3 "$(dirname "$0")/edit_save.py" "$dir/documents5/user_data.json" --unlock power_generator_tech \
  --unlock veggie_farm_tech --unlock block_factory --show build_button $past_the_opening || fail "the techs could not be written into the save"
steps2 "$shots" >"$dir/steps5.json"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 900 "$exe" --headless --frames 3800 --dt 0.0333333 \
  --script "$dir/steps5.json" --documents "$dir/documents5" >"$dir/out5.txt" 2>&1; rc=$?
cat "$dir/out5.txt"
[ $rc -eq 0 ] || fail "the colony at work: exit code $rc"
grep -q " ERROR: " "$dir/out5.txt" && fail "the colony at work logged errors"
# A warning here is a fault a player sees (a missing picture, a touch that found nothing); the
# analytics service is not started in a development build.
if grep " WARN: " "$dir/out5.txt" | grep -v "kelmora.system.Analytics WARN"; then fail "the colony at work logged warnings"; fi
grep -q "Unknown input script step" "$dir/out5.txt" && fail "the colony at work's script has a step the program does not know"
for shot in first_time_workers power_generator_preview veggie_farm_preview workers_carry_materials construction_site \
    farm_product_carried road_designer sand_road building_selected; do
  [ "$(stat -c %s "$shots/$shot.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $shot is missing or blank"
done
python3 - "$dir/documents1/user_data.json" "$dir/documents5/user_data.json" <<'PY' || exit 1
import base64, json, sys
def colony(path):
    return json.loads(base64.b64decode(open(path, "rb").read()))["gameController"]
before, gc = colony(sys.argv[1]), colony(sys.argv[2])
def fail(message):
    sys.exit("COLONY SMOKE: the colony at work: " + message)
if not gc["colonyAge"] >= before["colonyAge"] + 115:
    fail("the last save is not the second periodic one (colony age %r)" % gc["colonyAge"])
unlocked = gc["player"]["techTree"]["unlocked"]
for tech in ("power_generator_tech", "veggie_farm_tech", "block_factory"):
    if unlocked.get(tech) is not True:
        fail("the tech %s written into the save was lost: %r" % (tech, unlocked))
objects = gc["mapObjects"]
def one(class_name, building_id):
    found = [o for o in objects if o.get("__id") == "class korvane.game.map.buildings." + class_name]
    if len(found) != 1:
        fail("the save holds %d %s records, not one" % (len(found), class_name))
    return found[0]
def slots(record):
    return {k: s.get("numContent", 0) for k, s in (record or {}).items()}
main, main_before = one("MainWarehouse", "main_warehouse"), [o for o in before["mapObjects"] if o.get("__id", "").endswith(".MainWarehouse")][0]
if not main.get("ftuePeeps"):
    fail("the main warehouse has no first-time workers")
plant = one("Powerplant", "power_generator")
if plant["building"]["id"] != "power_generator" or plant.get("constructing") is not False:
    fail("the power generator is not standing finished: %r" % plant)
farm = one("ProductionBuilding", "veggie_farm")
if farm["extendableBuilding"]["building"]["id"] != "veggie_farm" or farm["extendableBuilding"].get("constructing") is not False:
    fail("the veggie farm is not standing finished: %r" % farm["extendableBuilding"])
if not farm.get("numProducedItems", 0) > 0:
    fail("the veggie farm has produced nothing")
stock, stock_before = slots(main["logisticsCenter"]["slots"]), slots(main_before["logisticsCenter"]["slots"])
if not stock.get("veggie", 0) > 0:
    fail("no veggie was carried to the main warehouse: %r" % stock)
# Their materials left the main warehouse for the sites: the generator's 30 building blocks (the
# farm's first-time cost is 2 more) and its graphene and photon capacitors from the collectables.
if stock_before.get("building_block", 0) - stock.get("building_block", 0) != 32:
    fail("the sites took %r building blocks, not 32" % (stock_before.get("building_block", 0) - stock.get("building_block", 0)))
kept, kept_before = slots(main.get("collectablesSlots")), slots(main_before.get("collectablesSlots"))
if kept_before.get("graphene", 0) - kept.get("graphene", 0) != 1 or kept_before.get("photon_capacitor", 0) - kept.get("photon_capacitor", 0) != 3:
    fail("the power generator's collectables were not taken: %r" % kept)
# A sand road (kind 1) costs one dust a cell.
roads = gc.get("roads") or {}
sand = [cell for cell, kind in roads.items() if kind == 1]
if len(sand) < 5 or len(sand) != len(roads):
    fail("the save holds no drawn sand road: %r" % roads)
if stock_before.get("dust", 0) - stock.get("dust", 0) != len(sand):
    fail("the road of %d cells took %r dust" % (len(sand), stock_before.get("dust", 0) - stock.get("dust", 0)))
PY
# The selection shows its information panel at the lower left, where the sand road's shot has
# bare ground.
pixel() { python3 "$(dirname "$0")/png_pixel.py" "$shots/$1.png" "$2" "$3"; }
[ "$(pixel building_selected 20 540)" != "$(pixel sand_road 20 540)" ] || fail "the tapped farm shows no selection"

# The same script again: a stepped run draws the same every time.
run 2 "$dir/second" 1050 || fail "the second run failed"
cmp -s "$shots/new_colony_hive.png" "$dir/second/new_colony_hive.png" || fail "two runs of one script drew different pictures"
echo "COLONY SMOKE: ok"
