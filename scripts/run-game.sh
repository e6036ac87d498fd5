#!/usr/bin/env bash
# Installs what is needed, builds the desktop game and runs it: in a window when a display is
# there, headless otherwise. Extra arguments go to the game (debug switches, --frames N, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
# Paths relative to the checkout, so ccache serves every clone of the project.
export CCACHE_BASEDIR="$(pwd)"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target korvane
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  args=(--headless "${args[@]}")
fi
exec "$BUILD_DIR/bin/korvane" "${args[@]}"
