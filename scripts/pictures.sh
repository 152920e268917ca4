#!/bin/sh
# Writes the reference pictures of the window (every theme and the flat look, at the example
# data and at a live watch) anew into tests/app/pictures/ from the program as built, for the
# picture test to compare against. Run after an intended change of the look.
# Usage: scripts/pictures.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target sluicemon test_app_picture
SLUICEMON_WRITE_PICTURES=$root/tests/app/pictures "$build/tests/app/test_app_picture"
