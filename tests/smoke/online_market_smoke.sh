#!/usr/bin/env bash
# The marketplace in the real desktop program against the project's server on loopback (run under
# with_server.sh, which gives the server's database in KORVANE_SERVER_DATABASE), headless on a fixed
# frame step. A second account lists 5 titanium for 10 space cash through the test's own client (the
# framework's game client, market_client.cpp); the program, from the online round-trip save
# (tests/game/root/fixtures/online_save.json, 150 space cash, its marketplace introduction already
# seen), opens the marketplace, its Global tab and buys the offer by touch, closes the window and
# plays on to the periodic save. Its stored document then holds the titanium and the space cash less
# the price, the server records the sale to it, and the seller's next own listing finds the offer
# gone without a cleaning notice: sold. Screenshots go to the folder given (build/screenshots/online/).
# Usage: online_market_smoke.sh PATH_TO_KORVANE PATH_TO_MARKET_CLIENT SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
client=${2:?market client}
shots=${3:?screenshot folder}
db=${KORVANE_SERVER_DATABASE:?run under with_server.sh}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots" && shots=$(cd "$shots" && pwd)
fail() { echo "MARKET SMOKE: $*"; exit 1; }

"$client" "$dir/seller.json" sell titanium 5 10 >"$dir/sell.txt" 2>&1 || { cat "$dir/sell.txt"; fail "the seller could not list"; }
slot=$(sed -n 's/^SLOT //p' "$dir/sell.txt")
[ -n "$slot" ] || fail "the seller's listing named no slot"

python3 - "$here" "$root/tests/game/root/fixtures/online_save.json" "$dir/documents" <<'PY' || fail "the fixture save could not be written"
import base64, json, os, sys
sys.path.insert(0, sys.argv[1])
import edit_save
doc = json.load(open(sys.argv[2]))
doc["gameController"]["player"]["menuState"] = {}
doc["gameController"]["dynamicDialogs"]["shownDialogs"]["marketplace_introduction"] = True
edit_save.past_every_quest(doc, os.path.join(sys.argv[1], "..", "..", "bundle"))
edit_save.store_document(doc, sys.argv[3])
PY

source "$here/new_game.sh"
# Window pixels of the 1136 x 640 window: the HUD's Market button, the window's Global tab, the
# first offer, the close button. The wait counts only saves after the window's close: the periodic
# one, a minute of play after the login (the clock stands still while a wait holds the script, so
# the frames are played up to it first).
cat >"$dir/script.json" <<JSON
[$(login_wait 30)
 {"frame": 100, "type": "tap", "x": 50, "y": 145},
 {"frame": 170, "type": "tap", "x": 596, "y": 140},
 {"frame": 220, "type": "screenshot", "path": "$shots/market_global_offer.png"},
 {"frame": 230, "type": "tap", "x": 262, "y": 237},
 {"frame": 280, "type": "screenshot", "path": "$shots/market_bought.png"},
 {"frame": 290, "type": "tap", "x": 908, "y": 117},
 {"frame": 1880, "type": "wait", "text": "Game saved into", "frames": 60, "after": 291},
 {"frame": 1890, "type": "screenshot", "path": "$shots/market_saved.png"}]
JSON
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 400 "$exe" --headless --frames 1900 --dt 0.0333333 \
  --script "$dir/script.json" --documents "$dir/documents" >"$dir/out.txt" 2>&1
rc=$?
cat "$dir/out.txt"
[ $rc -eq 0 ] || fail "exit code $rc"
grep -q "Unknown input script step" "$dir/out.txt" && fail "the script has a step the program does not know"
for shot in market_global_offer market_bought market_saved; do
  [ "$(stat -c %s "$shots/$shot.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $shot is missing or blank"
done
python3 - "$root/tests/game/root/fixtures/online_save.json" "$dir/documents/user_data.json" <<'PY' || exit 1
import base64, json, sys
def titanium(value):
    # Every slot of titanium in the colony's buildings, whichever warehouse took the goods.
    if isinstance(value, dict):
        own = value.get("numContent", 0) if value.get("contentType") == "titanium" else 0
        return own + sum(titanium(v) for v in value.values())
    if isinstance(value, list):
        return sum(titanium(v) for v in value)
    return 0
before = json.load(open(sys.argv[1]))["gameController"]
after = json.loads(base64.b64decode(open(sys.argv[2], "rb").read()))["gameController"]
if after["player"]["spacecash"] != before["player"]["spacecash"] - 10:
    sys.exit("MARKET SMOKE: the space cash is %r, not %r less the price of 10" % (after["player"]["spacecash"], before["player"]["spacecash"]))
if titanium(after["mapObjects"]) != titanium(before["mapObjects"]) + 5:
    sys.exit("MARKET SMOKE: the colony holds %r titanium, not the %r it had and the 5 bought" % (
        titanium(after["mapObjects"]), titanium(before["mapObjects"])))
PY
buyer=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["userid"])' "$dir/documents/credentials.json") ||
  fail "the program stored no credentials"
python3 - "$db" "$slot" "$buyer" <<'PY' || exit 1
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("SELECT buyer, sold_at FROM market_offers WHERE slot_id = ?", (sys.argv[2],)).fetchone()
if row is None or row[0] != sys.argv[3] or row[1] is None:
    sys.exit("MARKET SMOKE: the server's record of the offer is %r, not sold to %s" % (row, sys.argv[3]))
PY
"$client" "$dir/seller.json" own >"$dir/own.txt" 2>&1 || { cat "$dir/own.txt"; fail "the seller's own listing failed"; }
grep -q "^OWN .*$slot" "$dir/own.txt" && fail "the seller's own listing still offers the goods: $(grep '^OWN' "$dir/own.txt")"
grep -q "^CLEANED .*$slot" "$dir/own.txt" && fail "the offer was cleaned away, not sold"
grep -q "^OWN " "$dir/own.txt" || fail "the seller's own listing printed nothing"
echo "MARKET SMOKE: ok"
