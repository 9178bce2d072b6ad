#!/usr/bin/env bash
# Installs what is missing, builds in release mode and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target mogurokka
exec build-release/game/mogurokka "$@"
