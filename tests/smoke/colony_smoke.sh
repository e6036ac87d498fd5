#!/usr/bin/env bash
# The real desktop program from a clean documents folder, headless, on a fixed frame step: a new
# colony from the bundle's default save. Checks that the load logs no error, that the save written
# after a minute of play keeps the default save's three mine spots on the mine areas and its three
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

# A drag that slides the view up, so the ground south of the start area and its hive come in.
steps() {
  cat <<JSON
[{"frame": 120, "type": "screenshot", "path": "$1/new_colony.png"},
 {"frame": 130, "type": "down", "x": 568, "y": 500},
 {"frame": 132, "type": "move", "x": 568, "y": 420},
 {"frame": 134, "type": "move", "x": 568, "y": 340},
 {"frame": 136, "type": "move", "x": 568, "y": 260},
 {"frame": 138, "type": "up", "x": 568, "y": 260},
 {"frame": 240, "type": "screenshot", "path": "$1/new_colony_hive.png"}]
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
for shot in new_colony new_colony_hive; do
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
hives = {o["id"]: o for o in objects if o.get("__id") == "class korvane.game.map.objects.AlienHive"}
if sorted(hives) != ["big_hive", "medium_hive", "small_hive"]:
    sys.exit("COLONY SMOKE: the saved hives are %r" % sorted(hives))
for name, hive in hives.items():
    if hive.get("alive") is not True or not sum(hive.get("aliens", {}).values()) > 0:
        sys.exit("COLONY SMOKE: the hive %s is saved without its aliens: %r" % (name, hive))
PY
# Round trip: a start from that save writes it again at once; the two documents agree except the
# save times and what a load re-draws (where the workers stand).
cp "$dir/documents1/user_data.json" "$dir/first.json"
cp -r "$dir/documents1" "$dir/documents3"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 "$exe" --headless --frames 150 --dt 0.0333333 \
  --documents "$dir/documents3" >"$dir/out3.txt" 2>&1 || { cat "$dir/out3.txt"; fail "the start from the save failed"; }
grep -q " ERROR: " "$dir/out3.txt" && { cat "$dir/out3.txt"; fail "the start from the save logged errors"; }
python3 - "$dir/first.json" "$dir/documents3/user_data.json" <<'PY' || exit 1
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
run 2 "$dir/second" 250 || fail "the second run failed"
cmp -s "$shots/new_colony_hive.png" "$dir/second/new_colony_hive.png" || fail "two runs of one script drew different pictures"
echo "COLONY SMOKE: ok"
