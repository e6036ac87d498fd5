#!/usr/bin/env bash
# The real desktop program from a clean documents folder, headless, on a fixed frame step: a new
# colony from the bundle's default save, its main warehouse placed by touch. Checks that the load
# logs no error, that the save written after a minute of play holds the finished main warehouse and
# keeps the default save's three mine spots on the mine areas and its three
# hives with their aliens, and that two runs of one script draw the same picture. Leaves the
# screenshots in the folder given (build/screenshots/colony/): the start area under the fog's
# edge, the small hive with its aliens wandering round it.
# Usage: colony_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots"
fail() { echo "COLONY SMOKE: $*"; exit 1; }

# The main warehouse placed by touch: the build button, the shop's Utilities tab, its card, the preview
# dragged onto open ground, the construct part of the bubble; it needs no materials and no time,
# so it stands at once with the starting stock. Then a drag that slides the view up, so the
# ground south of the start area and its hive come in.
steps() {
  cat <<JSON
[{"frame": 100, "type": "screenshot", "path": "$1/new_colony.png"},
 {"frame": 110, "type": "tap", "x": 40, "y": 600},
 {"frame": 140, "type": "tap", "x": 518, "y": 595},
 {"frame": 180, "type": "screenshot", "path": "$1/shop_utilities.png"},
 {"frame": 190, "type": "tap", "x": 135, "y": 340},
 {"frame": 220, "type": "down", "x": 585, "y": 190},
 {"frame": 222, "type": "move", "x": 640, "y": 220},
 {"frame": 224, "type": "move", "x": 700, "y": 260},
 {"frame": 226, "type": "move", "x": 760, "y": 300},
 {"frame": 228, "type": "move", "x": 800, "y": 330},
 {"frame": 230, "type": "up", "x": 800, "y": 330},
 {"frame": 250, "type": "screenshot", "path": "$1/main_warehouse_preview.png"},
 {"frame": 260, "type": "tap", "x": 761, "y": 255},
 {"frame": 350, "type": "screenshot", "path": "$1/main_warehouse.png"},
 {"frame": 380, "type": "down", "x": 568, "y": 500},
 {"frame": 382, "type": "move", "x": 568, "y": 420},
 {"frame": 384, "type": "move", "x": 568, "y": 340},
 {"frame": 386, "type": "move", "x": 568, "y": 260},
 {"frame": 388, "type": "up", "x": 568, "y": 260},
 {"frame": 490, "type": "screenshot", "path": "$1/new_colony_hive.png"}]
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
  cp -r "$dir/documents$1" "$dir/documents$2"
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
# The same script again: a stepped run draws the same every time.
run 2 "$dir/second" 500 || fail "the second run failed"
cmp -s "$shots/new_colony_hive.png" "$dir/second/new_colony_hive.png" || fail "two runs of one script drew different pictures"
echo "COLONY SMOKE: ok"
