#!/usr/bin/env bash
# The ship designer in the real desktop program against the project's server on loopback (run under
# with_server.sh), headless on a fixed frame step, from a fixture save with the shipyard built: the
# online round-trip save (tests/game/root/fixtures/online_save.json, whose main ship has an empty
# second slot and whose spare parts hold one rare plasma cannon at level 2), with the shipyard
# standing where the crashed ship lay, the ship button allowed and the cannon's upgrade materials in
# the main warehouse. By touch: the shipyard is selected, its customise button opens the designer,
# the spare cannon is dragged from the grid into the empty slot, selected there and upgraded, and
# the designer is closed, which saves. The stored document then holds the cannon in that slot at
# level 3, no spare part, and the materials less the upgrade's price. Screenshots go to the folder
# given (build/screenshots/online/); the stored fields and the close's save are checked after them.
# Usage: online_designer_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots" && shots=$(cd "$shots" && pwd)
fail() { echo "DESIGNER SMOKE: $*"; exit 1; }

# The fixture save, written as the game stores it (edit_save.py's checksum).
python3 - "$here" "$root/tests/game/root/fixtures/online_save.json" "$dir/documents" <<'PY' || fail "the fixture save could not be written"
import base64, json, os, sys
sys.path.insert(0, sys.argv[1])
import edit_save
doc = json.load(open(sys.argv[2]))
colony = doc["gameController"]
player = colony["player"]
player["menuState"] = {}
player["permanentTriggers"]["can_have_ship_button"] = True
# The repaired crashed ship is the shipyard, at the catalogue's place.
colony["mapObjects"] = [o for o in colony["mapObjects"] if not o["__id"].endswith(".CrashedShip")]
colony["mapObjects"].append({"__id": "class korvane.game.map.buildings.Shipyard", "constructing": False,
    "building": {"bonus": 1, "id": "shipyard", "variation": 1, "rotation": 1, "pos": [-30, 176], "enabled": True,
                 "efficiencyBoost": {}, "disabledStaff": 0, "constructionNumber": 1}})
main = [o for o in colony["mapObjects"] if o["__id"].endswith(".MainWarehouse")][0]
slots = main["logisticsCenter"]["slots"]
for item in ("titanium", "silicon"):
    slots[item] = {"__id": "class korvane.game.items.Slot", "contentType": item, "numContent": 40}
slots["blaster"] = {"__id": "class korvane.game.items.Slot", "contentType": "blaster", "numContent": 20,
                    "content": [{"__id": "class korvane.game.items.Weapon", "bullets": 12, "type": "blaster"}] * 20}
edit_save.past_every_quest(doc, os.path.join(sys.argv[1], "..", "..", "bundle"))
edit_save.store_document(doc, sys.argv[3])
PY

source "$here/new_game.sh"
# Window pixels of the 1136 x 640 window: the shipyard on the colony's opening view, the selection's
# customise button, the designer's first grid cell, its empty slot, the information panel's
# upgrade button and the close button. The wait after the close counts only the saves from the
# close's frame on: however often the start saved, it holds for the close's save.
cat >"$dir/script.json" <<JSON
[$(login_wait 30)
 {"frame": 100, "type": "tap", "x": 440, "y": 200},
 {"frame": 160, "type": "screenshot", "path": "$shots/designer_shipyard_selected.png"},
 {"frame": 170, "type": "tap", "x": 568, "y": 605},
 {"frame": 290, "type": "screenshot", "path": "$shots/designer_opened.png"},
 {"frame": 300, "type": "down", "x": 100, "y": 145},
 {"frame": 302, "type": "move", "x": 130, "y": 145},
 {"frame": 304, "type": "move", "x": 170, "y": 150},
 {"frame": 306, "type": "move", "x": 260, "y": 180},
 {"frame": 308, "type": "move", "x": 400, "y": 240},
 {"frame": 310, "type": "move", "x": 560, "y": 290},
 {"frame": 312, "type": "move", "x": 626, "y": 300},
 {"frame": 314, "type": "screenshot", "path": "$shots/designer_part_dragged.png"},
 {"frame": 316, "type": "up", "x": 626, "y": 300},
 {"frame": 360, "type": "tap", "x": 626, "y": 300},
 {"frame": 420, "type": "tap", "x": 569, "y": 165},
 {"frame": 460, "type": "screenshot", "path": "$shots/designer_part_upgraded.png"},
 {"frame": 480, "type": "tap", "x": 1085, "y": 50},
 {"frame": 482, "type": "wait", "text": "Game saved into", "frames": 60, "after": 480},
 {"frame": 540, "type": "screenshot", "path": "$shots/designer_closed.png"}]
JSON
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 400 "$exe" --headless --frames 560 --dt 0.0333333 \
  --script "$dir/script.json" --documents "$dir/documents" >"$dir/out.txt" 2>&1
rc=$?
cat "$dir/out.txt"
[ $rc -eq 0 ] || fail "exit code $rc"
grep -q "Unknown input script step" "$dir/out.txt" && fail "the script has a step the program does not know"
grep -qF "Input script: waited for Game saved into" "$dir/out.txt" || fail "closing the designer saved nothing"
for shot in designer_shipyard_selected designer_opened designer_part_dragged designer_part_upgraded designer_closed; do
  [ "$(stat -c %s "$shots/$shot.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $shot is missing or blank"
done
python3 - "$dir/documents/user_data.json" <<'PY' || exit 1
import base64, json, sys
def fail(message):
    sys.exit("DESIGNER SMOKE: " + message)
colony = json.loads(base64.b64decode(open(sys.argv[1], "rb").read()))["gameController"]
player = colony["player"]
slot = player["ships"]["ship"]["items"][1]
if slot != {"id": "plasma_cannon", "level": 3, "quality": "rare"}:
    fail("the ship's second slot holds %r, not the rare plasma cannon at level 3" % (slot,))
if player["shipParts"]["shipParts"]:
    fail("the spare parts still hold %r" % (player["shipParts"]["shipParts"],))
main = [o for o in colony["mapObjects"] if o["__id"].endswith(".MainWarehouse")][0]
stock = {k: s.get("numContent", 0) for k, s in main["logisticsCenter"]["slots"].items()}
# The bundle's upgrade table prices a rare plasma cannon's third level at 4 blasters, 8 titanium
# and 8 silicon.
paid = {"blaster": 20 - stock.get("blaster", 0), "titanium": 40 - stock.get("titanium", 0),
        "silicon": 40 - stock.get("silicon", 0)}
if paid != {"blaster": 4, "titanium": 8, "silicon": 8}:
    fail("the upgrade took %r from the main warehouse" % paid)
PY
echo "DESIGNER SMOKE: ok"
