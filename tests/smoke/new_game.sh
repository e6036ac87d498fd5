# Sourced by the smoke scripts that play a new game from a clean documents folder: a new game opens
# on the first quest, with the opening cutscene (its page, then its continue button) and the crew's
# three lines (the last one closes on its "Got it" button) over the colony; then the quest points
# at the build button and leads to the main warehouse, which it places on one forced cell.
#
# Each function prints input script steps for a run of FPS frames a second, each step followed by a
# comma; the times are thirtieths of a second, the places window pixels of the 1136 x 640 window.
# new_game_intro FPS: the opening tapped through; the colony is free from NEW_GAME_READY seconds on.
NEW_GAME_READY=20
# login_wait FPS: every run's first step: the script holds, from a frame before the splash ends,
# until the login has answered and the game loaded, so the later steps (and the run's frames) count
# from the load however fast the server answers.
login_wait() {
  echo "{\"frame\": $((4 * $1 / 3)), \"type\": \"wait\", \"text\": \"Logged in to server\", \"frames\": $((10 * $1))},"
}
# A copy of a run's documents is another device: it leaves the account behind and registers anew
# (two devices of one account would be offered each other's newer states).
new_device() {
  rm -f "$1"/credentials.json "$1"/credentials.json.checksum
}
# edit_save.py's arguments that start a save from after the first quest past the space battle
# quest that follows it: the quest completed, with the triggers and the HUD button it leaves.
past_the_space_battle="--complete mission_friends_and_neighbours --trigger crashed_ship --trigger finished_ftue_batle
  --trigger first_space_fight --show home_button"
# edit_save.py's arguments that start a save from after the space battle and past every later
# quest of the current set, which otherwise speak over the colony, hold its touches and restrict
# its shop from the first frame. The triggers and HUD buttons that they leave stay as the runs set
# them: each run shows what it looks at, and the crates, tips and reward popups those triggers let
# in stay out.
past_the_opening="$past_the_space_battle $(python3 -c '
import json, sys
ids = json.load(open(sys.argv[1]))["achievements"]
print(" ".join("--complete " + q for q in ids if q not in ("mission_new_home", "mission_friends_and_neighbours")))
' "$(dirname "${BASH_SOURCE[0]}")/../../bundle/config/quests/quests_release.json")"
new_game_intro() {
  local fps=$1 step
  login_wait "$fps"
  for step in "160 568 320" "170 857 150" "330 568 320" "340 568 320" "410 568 320" "420 568 320" "520 630 595"; do
    set -- $step
    echo "{\"frame\": $(($1 * fps / 30)), \"type\": \"tap\", \"x\": $2, \"y\": $3},"
  done
}
# first_quest_placement FPS: after the intro, the build button, the main warehouse's card, the
# preview dragged from where the pick puts it onto the ghost of the forced cell, its construct part.
# The warehouse stands from 29 s on.
first_quest_placement() {
  local fps=$1 i
  echo "{\"frame\": $((630 * fps / 30)), \"type\": \"tap\", \"x\": 40, \"y\": 600},"
  echo "{\"frame\": $((710 * fps / 30)), \"type\": \"tap\", \"x\": 135, \"y\": 340},"
  echo "{\"frame\": $((780 * fps / 30)), \"type\": \"down\", \"x\": 540, \"y\": 170},"
  for i in 1 2 3 4 5; do
    echo "{\"frame\": $(((780 + 2 * i) * fps / 30)), \"type\": \"move\", \"x\": $((540 + i * 128 / 5)), \"y\": $((170 + i * 122 / 5))},"
  done
  echo "{\"frame\": $((792 * fps / 30)), \"type\": \"up\", \"x\": 668, \"y\": 292},"
  echo "{\"frame\": $((810 * fps / 30)), \"type\": \"tap\", \"x\": 576, \"y\": 210},"
}
