#!/usr/bin/env bash
# Sets up, builds with warnings as errors, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
CMAKE_EXTRA_ARGS="-DSLUICEMON_WERROR=ON ${CMAKE_EXTRA_ARGS:-}" scripts/setup.sh
build_dir=${BUILD_DIR:-build}
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
