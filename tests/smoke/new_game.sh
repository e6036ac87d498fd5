# Sourced by the smoke scripts that play a new game from a clean documents folder: a new game opens
# on the first quest, with the opening cutscene (its page, then its continue button) and the crew's
# three lines (the last one closes on its "Got it" button) over the colony.
#
# new_game_intro FPS: those taps as input script steps for a run of FPS frames a second, each step
# followed by a comma. The colony is free from NEW_GAME_READY seconds on.
NEW_GAME_READY=20
new_game_intro() {
  local fps=$1 step
  # Thirtieths of a second, window x, window y.
  for step in "160 568 320" "170 857 150" "330 568 320" "340 568 320" "410 568 320" "420 568 320" "520 1100 490"; do
    set -- $step
    echo "{\"frame\": $(($1 * fps / 30)), \"type\": \"tap\", \"x\": $2, \"y\": $3},"
  done
}
