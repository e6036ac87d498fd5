#!/usr/bin/env bash
# Two devices of one account against the project's server on loopback (run under with_server.sh,
# which gives the server's database in KORVANE_SERVER_DATABASE), each with a documents folder of
# its own, headless on a fixed frame step:
#  - device B first plays a short game of its own account: the older save it keeps later;
#  - device A, clean, registers, logs in, plays a minute from the default save and pushes it: its
#    log shows the login and "State Pushed", and the server's stored text is A's document;
#  - device B, holding A's credentials and its older save, is offered the save conflict; "Use
#    Server" loads A's state (B's document is the server's text, with A's colony age) while A,
#    still logged in, is told of the login elsewhere and offers to reconnect ("reconnect_popup");
#  - device B again from its older save: "Keep Local" pushes B's state (the server's text is B's).
# Every screenshot follows a wait for the log line it shows, so a missing milestone fails the run.
# Screenshots go to the folder given (build/screenshots/online/).
# Usage: online_devices_smoke.sh PATH_TO_KORVANE SCREENSHOT_FOLDER
set -uo pipefail
exe=${1:?program}
shots=${2:?screenshot folder}
db=${KORVANE_SERVER_DATABASE:?run under with_server.sh}
here="$(cd "$(dirname "$0")" && pwd)"
dir=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$shots" && shots=$(cd "$shots" && pwd)
fail() { echo "ONLINE SMOKE: $*"; exit 1; }
source "$here/new_game.sh"

# The save conflict popup's buttons, window pixels of the 1136 x 640 window.
KEEP_LOCAL="\"x\": 395, \"y\": 465"
USE_SERVER="\"x\": 741, \"y\": 465"

# game NAME FRAMES: the program on frames of 1/30 s with the script $dir/NAME.json and the documents
# folder $dir/NAME, its output in $dir/NAME.txt.
game() {
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 400 "$exe" --headless --frames "$2" --dt 0.0333333 \
    --script "$dir/$1.json" --documents "$dir/$1" >"$dir/$1.txt" 2>&1
}
# run NAME FRAMES: game, failing on its exit code or a logged error.
run() {
  game "$1" "$2"
  local rc=$?
  cat "$dir/$1.txt"
  [ $rc -eq 0 ] || fail "the run $1 exited $rc"
  if grep " ERROR: " "$dir/$1.txt"; then fail "the run $1 logged errors"; fi
  return 0
}
has() { grep -qF "Input script: waited for $2" "$dir/$1.txt" || fail "the run $1 did not log: $2"; }
# wait_for FRAME TEXT [FRAMES [COUNT]]: a script step that holds until the game has logged the line
# (COUNT times); the run fails without it. The game's own lines are not printed in a release
# build; the script reports every wait it ended ("Input script: waited for TEXT").
wait_for() { echo "{\"frame\": $1, \"type\": \"wait\", \"text\": \"$2\", \"frames\": ${3:-1800}, \"count\": ${4:-1}},"; }
shot() { echo "{\"frame\": $1, \"type\": \"screenshot\", \"path\": \"$shots/$2.png\"}"; }
# The account of a documents folder.
userid() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["userid"])' "$dir/$1/credentials.json" ||
    fail "the run $1 stored no credentials"
}
# same_as_server NAME USERID: the server's stored state of the account is the folder's document.
# The server keeps a pushed Base64 text as a tag byte (1) and its decoded bytes deflated, any other
# text as it came.
same_as_server() {
  python3 - "$db" "$2" "$dir/$1/user_data.json" <<'PY' || fail "the server's state of $2 is not the document of $1"
import base64, json, sqlite3, sys, zlib
row = sqlite3.connect(sys.argv[1]).execute("SELECT data FROM states WHERE user_id = ?", (sys.argv[2],)).fetchone()
doc = open(sys.argv[3], "rb").read().decode("ascii")
if row is None:
    sys.exit("ONLINE SMOKE: the server stores no state for %s" % sys.argv[2])
data = row[0]
if isinstance(data, bytes) and data[:1] == b"\x01":
    data = base64.b64encode(zlib.decompress(data[1:])).decode("ascii")
def about(text):
    try:
        record = json.loads(base64.b64decode(text))
        return "timestamp %r, colony age %r" % (record.get("timestamp"), record.get("gameController", {}).get("colonyAge"))
    except (ValueError, TypeError):
        return "no save record"
if data != doc:
    sys.exit("ONLINE SMOKE: the server's text (%d characters, %s) differs from the document (%d, %s)" % (
        len(data), about(data), len(doc), about(doc)))
PY
}
colony_age() {
  python3 -c 'import base64,json,sys; print(int(json.loads(base64.b64decode(open(sys.argv[1],"rb").read()))["gameController"]["colonyAge"]))' \
    "$dir/$1/user_data.json"
}

# --- B's own older game, then A's minute -------------------------------------------------------
echo "[$(login_wait 30) $(wait_for 45 "State Pushed") $(shot 60 device_b_own_game)]" >"$dir/b0.json"
run b0 90
# A registers (its credentials come back), logs in, pushes the save that ends the load, and after
# a minute of play the periodic save's push.
echo "[$(login_wait 30) $(wait_for 41 "Received credentials, now saving credentials") $(wait_for 45 "State Pushed")
  $(shot 60 device_a_first_push), $(wait_for 1860 "State Pushed" 1800 2) $(shot 1870 device_a_minute)]" >"$dir/a1.json"
run a1 1880
for line in "Logged in to server" "Received credentials, now saving credentials" "State Pushed"; do has a1 "$line"; done
[ "$(colony_age a1)" -ge 55 ] || fail "A's last save is not the one after a minute of play"
a=$(userid a1)
b=$(userid b0)
[ "$a" != "$b" ] || fail "the two devices share one account"
same_as_server a1 "$a"

# --- B with A's credentials: "Use Server", while A is still logged in ---------------------------
device_b() {
  cp -r "$dir/b0" "$dir/$1"
  cp "$dir/a1/credentials.json" "$dir/a1/credentials.json.checksum" "$dir/$1/"
}
cp -r "$dir/a1" "$dir/a2"
echo "[$(login_wait 30) $(wait_for 45 "Showing reconnect_popup" 60000) $(shot 60 device_a_reconnect)]" >"$dir/a2.json"
game a2 70 &
pids+=($!)
for _ in $(seq 1 600); do
  grep -qF "waited for Logged in to server" "$dir/a2.txt" 2>/dev/null && break
  sleep 0.1
done
has a2 "Logged in to server"
device_b b1
echo "[$(wait_for 30 "Showing the save conflict popup" 900) $(shot 50 device_b_conflict),
  {\"frame\": 60, \"type\": \"tap\", $USE_SERVER}, $(wait_for 61 "State pulled" 900)
  $(wait_for 62 "State Pushed" 900) $(shot 90 device_b_use_server)]" >"$dir/b1.json"
run b1 100
wait "${pids[0]}"
rc=$?
pids=()
cat "$dir/a2.txt"
[ $rc -eq 0 ] || fail "device A's second run exited $rc"
has a2 "Showing reconnect_popup"
[ "$(colony_age b1)" -ge 55 ] || fail "B's document does not hold A's state after \"Use Server\""
same_as_server b1 "$a"

# --- B again from its older save: "Keep Local" ---------------------------------------------------
device_b b2
echo "[$(wait_for 30 "Showing the save conflict popup" 900) {\"frame\": 60, \"type\": \"tap\", $KEEP_LOCAL},
  $(wait_for 61 "State Pushed" 900) $(shot 90 device_b_keep_local)]" >"$dir/b2.json"
run b2 100
[ "$(colony_age b2)" -lt 55 ] || fail "B's document does not hold its own state after \"Keep Local\""
same_as_server b2 "$a"
echo "ONLINE SMOKE: ok"
