#!/usr/bin/env bash
# Every feature popup a player opens, in the real desktop program, headless, on a fixed frame step,
# against the project's server on loopback (run under with_server.sh, which gives the server's
# database in KORVANE_SERVER_DATABASE). What the popups show from the server comes from rows
# seeded into its database before the first run (seed_server.py): an opponent with a stored ship
# and a rating, a battle it fought against the player with its record, the two boards' rows, the
# two accounts linked as friends with a "Gift" waiting, a newer server save of the player and a
# redeem code. The game logs in to the seeded player account from a fixture save past every
# quest with the space button shown, the shipyard built and fusion cells to spend.
#
# Each popup is opened by taps as a player opens it, each run following the documents the one
# before left (one device playing on): the save conflict at the first login ("Use Server" takes
# the server's save), the space map's defence report and PvP leaderboards, the colony
# leaderboards, settings and the redeem popup reached by its hidden double tap (the code typed one
# key a frame), the merchant with a purchase, the jump drive's friends popup (without a Facebook
# account in the settings the desktop offers the connection), missions, daily goals, the cheat
# panel from the space map's credits icon in a run with _CHEATS, and a Facebook link through the
# friends popup with the desktop's development account, the seeded friend listed and its gift
# claimed (under verifier_stub.py, which confirms the account's proof to the server). Each run waits for the popup's class name in
# the line the popup stacks log when they show it ("Shown: <class>") and for the outcome (the
# save pulled, the code paid, the purchase), and the stored documents are checked: the server's
# save taken, the code's payout and the purchase's price, and the gift's titanium and the link in
# the save a minute of play after the login (a wait holds the game's clock, so the frames are played up to it first). A
# screenshot of each popup goes to the folder given (build/screenshots/popups/).
# Usage: verifier_stub.py --uid fb-seeded-player -- with_server.sh SERVER popups_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
db=${KORVANE_SERVER_DATABASE:?run under with_server.sh}
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir=${POPUPS_SMOKE_DIR:-$(mktemp -d)}
[ -n "${POPUPS_SMOKE_DIR:-}" ] || trap 'rm -rf "$dir"' EXIT
mkdir -p "$shots" && shots=$(cd "$shots" && pwd)
fail() { echo "POPUPS SMOKE: $*"; exit 1; }
source "$here/new_game.sh"
source "$here/popups_steps.sh"

# The fixture saves: the player's and the opponent's, as JSON records.
python3 - "$here" "$root/tests/game/root/fixtures/online_save.json" "$dir" <<'PY' || fail "the fixture saves could not be written"
import json, os, sys
sys.path.insert(0, sys.argv[1])
import edit_save
doc = json.load(open(sys.argv[2]))
edit_save.seeded_player(doc, os.path.join(sys.argv[1], "..", "..", "bundle"))
json.dump(doc, open(os.path.join(sys.argv[3], "player.json"), "w"))
opponent = edit_save.seeded_opponent(doc)
json.dump(opponent, open(os.path.join(sys.argv[3], "opponent.json"), "w"))
PY
python3 "$here/seed_server.py" "$db" "$dir/seeded" "$dir/player.json" "$dir/opponent.json" "$dir/seed.json" --newer-save ||
  fail "the server's database could not be seeded"

# --- the newer server save -------------------------------------------------------------------------
# The seeded server save is newer than the local one: the login offers both; "Use Server" pulls
# the server's and the game goes on from it.
store conflict
script conflict <<JSON
$(wait_for 40 "Shown: korvane.ui.popups.UserDataConflictPopup" 300) $(shot 70 save_conflict)
$(tap 80 756 478) $(wait_for 81 "State pulled" 300) $(wait_for 140 "Game saved into" 300)
JSON
run conflict 150 conflict
python3 - "$(doc conflict)" "$(seed newer_credits)" <<'PY' || fail "the server's save was not taken"
import json, sys
d = json.loads(sys.argv[1])
credits = d["gameController"]["player"]["credits"]
if credits != float(sys.argv[2]):
    sys.exit("POPUPS SMOKE: after Use Server the stored colony has %r credits, the server's save %s" % (credits, sys.argv[2]))
PY

# --- the space map: the defence report, then the PvP leaderboards --------------------------------
follow conflict space
script space <<JSON
$(login_wait 30) $(tap 70 1085 590) $(wait_for 71 "Shown: korvane.game.spacemap.PvpDefensePopup" 300) $(shot 130 pvp_defence)
$(tap 140 717 504) $(tap 170 1093 42) $(wait_for 171 "Shown: korvane.ui.popup.LeaderboardsPopup" 100) $(shot 230 pvp_leaderboards)
JSON
run space 240 space

# --- the colony: its leaderboards, the jump drive, settings and a redeemed code --------------------
follow space colony
script colony <<JSON
$(login_wait 30) $(tap 70 1085 490) $(wait_for 71 "Shown: korvane.ui.popup.ColonyLeaderboardsPopup" 100) $(shot 130 colony_leaderboards)
$(tap 140 897 133) $(tap 170 40 43) $(wait_for 171 "Shown: korvane.ui.popup.SettingsPopup" 100) $(shot 230 settings)
$(tap 240 308 158) $(tap 250 308 158) $(wait_for 251 "Shown: korvane.ui.popups.RedeemPopup" 100)
$(tap 290 568 290) $(type_text 300 "$(seed code)") $(shot 320 redeem) $(tap 330 652 332)
$(wait_for 331 "Code redeemed: credits 75 scraps 40" 300) $(shot 350 redeem_paid)
$(tap 360 767 97) $(tap 380 831 155) $(tap 410 32 350) $(wait_for 411 "Shown: korvane.ui.popups.Popup" 100) $(shot 470 merchant)
$(tap 480 277 365) $(wait_for 481 "Bought from the merchant: acid x 20 for 3 credits" 100) $(shot 510 merchant_bought)
$(tap 520 901 148) $(wait_for 1850 "Game saved into" 90 521) $(shot 1860 colony_saved)
JSON
run colony 1870 colony
python3 - "$(doc colony)" "$(seed newer_credits)" <<'PY' || fail "the code's payout and the purchase are not in the stored colony"
import json, sys
player = json.loads(sys.argv[1])["gameController"]["player"]
# The code paid 75 credits and 40 scrap; the merchant's acid cost 3 credits.
if player["credits"] != float(sys.argv[2]) + 75 - 3 or player["scraps"] != 40:
    sys.exit("POPUPS SMOKE: the stored colony has %r credits and %r scraps" % (player["credits"], player["scraps"]))
PY

# --- the colony's other feature popups -------------------------------------------------------------
follow colony more
script more <<JSON
$(login_wait 30) $(tap 70 32 507) $(wait_for 71 "Shown: korvane.ui.popups.FriendsPopup" 100) $(shot 120 friends)
$(tap 130 894 147) $(tap 160 32 430) $(wait_for 161 "Shown: korvane.ui.popups.QuestsPopup" 100) $(shot 210 missions)
$(tap 220 866 157) $(tap 250 50 253) $(wait_for 251 "Shown: korvane.ui.popups.DailygoalsPopup" 100) $(shot 300 daily_goals)
JSON
run more 310 more

# --- the cheat panel, in a run with the cheats switched on ----------------------------------------
follow more cheats
script cheats <<JSON
$(login_wait 30) $(tap 70 1085 590) $(shot 160 cheats_space)
$(tap 170 603 35) $(wait_for 171 "Shown: korvane.ui.popup.CheatPanel" 100) $(shot 230 cheat_panel)
JSON
run cheats 240 cheats --_CHEATS

# --- a Facebook link and a friend's gift ------------------------------------------------------------
# The desktop signs in with the development account of its settings (the seeded player's uid on
# the network, the proof the verifier stub confirms, the opponent as its friend). The friends popup
# offers the connection; the player connects, the server checks the proof with the stub and links
# the account ("connectSocnet"), the popup lists the seeded friend with the waiting gift, and the
# player claims it from its chest.
[ -n "${VERIFIER_STUB_PROOF:-}" ] || fail "run under verifier_stub.py, which confirms the account's proof"
follow cheats gift
cat >"$dir/gift.settings" <<SETTINGS
desktop_fb_uid = $VERIFIER_STUB_UID
desktop_fb_name = Seeded Player
desktop_fb_token = $VERIFIER_STUB_PROOF
desktop_fb_friends = fb-seeded-opponent:$(seed opponent_name)
SETTINGS
script gift <<JSON
$(login_wait 30) $(tap 70 32 507) $(wait_for 71 "Shown: korvane.ui.popups.FriendsPopup" 100) $(shot 120 friends_connect)
$(tap 130 568 376) $(wait_for 131 "Connected to social network" 300) $(wait_for 132 "Friends listed: 1" 300) $(shot 180 friends_linked)
$(tap 190 471 393) $(shot 240 gift_chest)
$(tap 250 568 470) $(shot 300 gift_chest_open)
$(tap 310 568 470) $(shot 350 gift_revealed)
$(tap 360 568 470) $(wait_for 361 "Gift claimed from $(seed opponent): titanium x 3" 100) $(shot 400 gift_claimed)
$(wait_for 1850 "Game saved into" 90 401)
JSON
# The account's settings for this run alone.
(export KORVANE_SETTINGS_FILE="$dir/gift.settings" && run gift 1860 gift) || exit 1
grep -q "checked fb $VERIFIER_STUB_UID: valid" "$VERIFIER_STUB_LOG" || fail "the server never had the stub check the account's proof"
python3 - "$here" "$dir/cheats/user_data.json" "$dir/gift/user_data.json" "$VERIFIER_STUB_UID" <<'PY' ||
import sys
sys.path.insert(0, sys.argv[1])
import edit_save

def titanium(doc):
    """The titanium the colony's stores hold, wherever a slot of it is."""
    total, stack = 0, [doc["gameController"]["mapObjects"]]
    while stack:
        node = stack.pop()
        if isinstance(node, dict):
            if node.get("contentType") == "titanium":
                total += node.get("numContent", 0)
            stack.extend(node.values())
        elif isinstance(node, list):
            stack.extend(node)
    return total

before, after = edit_save.read_document(sys.argv[2]), edit_save.read_document(sys.argv[3])
# The gift held 3 titanium; nothing else in the run brings or spends titanium.
if titanium(after) != titanium(before) + 3:
    sys.exit("POPUPS SMOKE: the stored colony holds %r titanium, %r before the gift" % (titanium(after), titanium(before)))
linked = after["gameController"]["player"].get("socialInfo", {}).get("fb", {})
if linked.get("uid") != sys.argv[4]:
    sys.exit("POPUPS SMOKE: the stored player is linked to %r on fb" % (linked,))
PY
  fail "the gift's titanium or the link is not in the stored colony"

for shot in save_conflict pvp_defence pvp_leaderboards colony_leaderboards settings redeem redeem_paid merchant merchant_bought \
  friends missions daily_goals cheat_panel friends_connect friends_linked gift_chest gift_chest_open gift_revealed \
  gift_claimed; do
  [ "$(stat -c %s "$shots/$shot.png" 2>/dev/null || echo 0)" -gt 4000 ] || fail "the screenshot $shot is missing or blank"
done
echo "POPUPS SMOKE: ok"
