#!/usr/bin/env bash
# Times a headless start of the desktop game up to its first frame: the wall time of
# `korvane --headless --frames 1` (exit included), median of several runs, beside the goal.
# Usage: scripts/startup-time.sh [RUNS]   (BUILD_DIR defaults to build; the game must be built)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${1:-9}
GOAL_MS=150
game="$BUILD_DIR/bin/korvane"
[ -x "$game" ] || { echo "build the game first: $game is missing"; exit 1; }
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
times=()
for _ in $(seq 1 "$RUNS"); do
  start=$(date +%s%N)
  "$game" --headless --frames 1 >/dev/null 2>&1
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$(( RUNS / 2 ))]}
echo "headless start to first frame: median ${median} ms over ${RUNS} runs (goal <= ${GOAL_MS} ms); runs: ${times[*]}"
