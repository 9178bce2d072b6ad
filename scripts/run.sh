#!/usr/bin/env bash
# Installs what is missing, builds the game and its data in release mode, and
# starts it in the build's data folder, where it keeps system/config.hsd and
# rec.hsd.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target mogurokka game_data
cd build-release/data
exec ../game/mogurokka "$@"
