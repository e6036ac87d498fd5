#!/usr/bin/env bash
# Starts the real desktop program headless from a clean documents folder and checks that it starts
# up in the development environment without errors, loads the default save, runs past the first
# periodic save (every 60 s of play), draws a frame and exits cleanly; then decodes the written
# "user_data.json" (Base64 beside its checksum sidecar) and finds the colony record's keys in order.
# Usage: desktop_smoke.sh PATH_TO_KORVANE
set -uo pipefail
exe=${1:?program}
dir=$(mktemp -d)
out="$dir/out.txt"
shot="$dir/shot.png"
docs="$dir/documents"
trap 'rm -rf "$dir"' EXIT
# 3700 frames of 1/60 s: a little past the periodic save at 60 s.
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 580 "$exe" --headless --frames 3700 --dt 0.0166667 \
  --documents "$docs" --screenshot "$shot" >"$out" 2>&1
rc=$?
cat "$out"
if [ $rc -ne 0 ]; then echo "SMOKE: exit code $rc"; exit 1; fi
for line in "Starting Korvane (development)" "Bootstrap Complete"; do
  if ! grep -qF "$line" "$out"; then echo "SMOKE: missing start-up line: $line"; exit 1; fi
done
# A flat screen compresses to a few hundred bytes; the loading screen with its text does not.
size=$(stat -c %s "$shot" 2>/dev/null || echo 0)
if [ "$size" -lt 4000 ]; then echo "SMOKE: the screenshot is missing or blank ($size bytes)"; exit 1; fi
if grep -q " ERROR: " "$out"; then echo "SMOKE: the start-up logged errors"; exit 1; fi
[ -s "$docs/user_data.json" ] || { echo "SMOKE: no user_data.json was written"; exit 1; }
grep -qE '^[0-9a-f]{32}$' "$docs/user_data.json.checksum" || { echo "SMOKE: the checksum sidecar is missing or malformed"; exit 1; }
python3 - "$docs/user_data.json" <<'PY' || exit 1
import base64, json, sys
doc = json.loads(base64.b64decode(open(sys.argv[1], "rb").read()))
gc = doc.get("gameController")
want = ["__id", "gameVersioningWrapper", "dailygoals", "player", "mapObjects",
        "timeSinceLastResidentCreation", "deviceTimeAtThisSave", "colonyAge",
        "collectablesPackController", "roads", "campaign", "merchant", "tips", "dynamicDialogs", "uiState"]
if not isinstance(gc, dict) or list(gc.keys()) != want:
    sys.exit("SMOKE: the gameController record's keys are %r" % (list(gc.keys()) if isinstance(gc, dict) else gc))
# The save at start has colony age 0; only the periodic one carries a minute of play.
if not gc["colonyAge"] >= 55:
    sys.exit("SMOKE: the last save is not the periodic one (colony age %r)" % gc["colonyAge"])
PY
echo "SMOKE: ok"
