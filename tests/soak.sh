#!/usr/bin/env bash
# The long soak, run by hand: a new game from the main menu with the seed 42
# (largest galaxy, eight empires, tactical combat), played for 100 turns
# (or the number given) each ended with T through the remote control, twice,
# on the release build. Both runs must end with status 0, their last
# autosaves SAVE10.GAM must be the same byte for byte and hold more than
# the 15 colonies the game starts with. The end-to-end tests' driver (test build) plays the game.
#   tests/soak.sh [TURNS]
set -euo pipefail
cd "$(dirname "$0")/.."
turns=${1:-100}
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target starmantle
cmake --preset test >/dev/null
cmake --build --preset test -j2 --target e2e_test
STARMANTLE_SOAK_TURNS=$turns \
  STARMANTLE_SOAK_PROGRAM="$PWD/build/release/src/cmd/starmantle/starmantle" \
  exec build/test/tests/e2e/e2e_test --gtest_filter='Soak.*'
