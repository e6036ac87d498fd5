# Sourced by the popups runs (popups_smoke.sh, popups_colony_smoke.sh, popups_space_smoke.sh), after
# they set exe, shots, here, dir and fail: the program's runs, the input script's steps and the
# documents folders they play on, against the seeded server of with_server.sh.
#
# run NAME FRAMES DOCS [OPTIONS]: the program on frames of 1/30 s with the script $dir/NAME.json
# and the documents folder $dir/DOCS; its output in $dir/NAME.txt; fails on its exit code, a step
# the program does not know or a logged error.
run() {
  local name=$1 frames=$2 docs=$3
  shift 3
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 "$exe" --headless --frames "$frames" --dt 0.0333333 \
    --script "$dir/$name.json" --documents "$dir/$docs" "$@" >"$dir/$name.txt" 2>&1
  local rc=$?
  [ $rc -eq 0 ] || { cat "$dir/$name.txt"; fail "the run $name exited $rc"; }
  grep -q "Unknown input script step" "$dir/$name.txt" && fail "the run $name has a step the program does not know"
  if grep " ERROR: " "$dir/$name.txt"; then fail "the run $name logged errors"; fi
  return 0
}
# expect NAME TEXT...: each TEXT is in the log of the run NAME.
expect() {
  local name=$1 text
  shift
  for text in "$@"; do grep -qF -- "$text" "$dir/$name.txt" || { cat "$dir/$name.txt"; fail "the run $name never logged \"$text\""; }; done
}
# wait_for FRAME TEXT [FRAMES [AFTER]]: holds the script until a line holding TEXT has come, counting
# only lines from the script frame AFTER on. A wait holds the game's clock too.
wait_for() { echo "{\"frame\": $1, \"type\": \"wait\", \"text\": \"$2\", \"frames\": ${3:-300}, \"after\": ${4:-0}},"; }
tap() { echo "{\"frame\": $1, \"type\": \"tap\", \"x\": $2, \"y\": $3},"; }
shot() { echo "{\"frame\": $1, \"type\": \"screenshot\", \"path\": \"$shots/$2.png\"},"; }
# type_text FRAME TEXT: the text typed one key a frame from FRAME on, as a keyboard delivers it.
type_text() {
  local i
  for ((i = 0; i < ${#2}; i++)); do echo "{\"frame\": $(($1 + i)), \"type\": \"text\", \"text\": \"${2:i:1}\"},"; done
}
# drag FRAME X0 Y0 X1 Y1: a finger drawn over the map from one place to the other in six moves.
drag() {
  local i
  echo "{\"frame\": $1, \"type\": \"down\", \"x\": $2, \"y\": $3},"
  for i in 1 2 3 4 5 6; do
    echo "{\"frame\": $(($1 + 2 * i)), \"type\": \"move\", \"x\": $(($2 + ($4 - $2) * i / 6)), \"y\": $(($3 + ($5 - $3) * i / 6))},"
  done
  echo "{\"frame\": $(($1 + 14)), \"type\": \"up\", \"x\": $4, \"y\": $5},"
}
# script NAME: the steps on standard input as the input script $dir/NAME.json, the quests line last.
script() { local name=$1; { echo "["; cat; echo "{\"frame\": 1, \"type\": \"quests\"}]"; } >"$dir/$name.json"; }

# store NAME [SAVE]: a documents folder with the fixture save SAVE (the player's by default) stored as
# the game stores it, and the seeded credentials.
store() {
  python3 - "$here" "${2:-$dir/player.json}" "$dir/$1" <<'PY' || fail "the fixture save could not be stored"
import json, sys
sys.path.insert(0, sys.argv[1])
import edit_save
edit_save.store_document(json.load(open(sys.argv[2])), sys.argv[3])
PY
  cp "$dir/seeded/credentials.json" "$dir/seeded/credentials.json.checksum" "$dir/$1/"
}
# doc NAME: the stored document of the documents folder NAME, as JSON (its checksum must match).
doc() {
  python3 - "$here" "$dir/$1/user_data.json" <<'PY' || fail "the documents $1 hold no readable save"
import json, sys
sys.path.insert(0, sys.argv[1])
import edit_save
print(json.dumps(edit_save.read_document(sys.argv[2])))
PY
}
# follow FROM TO: the documents folder TO starts as FROM left it (one device playing on).
follow() { rm -rf "$dir/$2"; cp -r "$dir/$1" "$dir/$2"; }
# seed KEY: a value seed_server.py wrote of what it seeded.
seed() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$dir/seed.json" "$1"; }
