#!/usr/bin/env bash
# Makes docs/screenshot.png: the main window with recorded lanes and a chain. The session
# test plays a whole session with the real program on its own Xvfb display and JACK dummy
# server (no screen or sound card needed) and keeps a picture of each step; this copies the
# one taken after recording, looping and punching in, with track 2's chain in view.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
rm -rf build/renders/session
ctest --test-dir build -R '^session\.' --output-on-failure
mkdir -p docs
cp build/renders/session/*-recorded-lanes-and-chain.png docs/screenshot.png
echo "docs/screenshot.png made"
