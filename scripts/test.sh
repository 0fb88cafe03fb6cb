#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the release tests, then
# the engine's threaded tests under ThreadSanitizer, then the engine's tests and one start
# and close of the program under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
ctest --preset release
bash scripts/build.sh tsan
ctest --preset tsan
bash scripts/build.sh asan
ctest --preset asan
