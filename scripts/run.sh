#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
app=build/app/VelloranTape
if [ -x "$app" ]; then
  exec "$app"
fi
echo "Built the engine, its tests and benchmarks. The application window is not part of the build yet."
