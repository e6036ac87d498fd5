#!/usr/bin/env bash
# Installs every Debian package that the build, the game, the server and the tests need.
# Idempotent and non-interactive; works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config git clang
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libboost-context-dev libboost-system-dev
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libgles-dev libegl-dev libgl1-mesa-dri
  libstb-dev nlohmann-json3-dev libssl-dev zlib1g-dev libzip-dev libcurl4-openssl-dev
  libpugixml-dev libsqlite3-dev libmimalloc-dev fonts-dejavu-core openssl
  python3
)
# Node.js and npm serve the interoperability tests; keep a Node.js that is already there.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
