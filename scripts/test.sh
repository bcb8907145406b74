#!/usr/bin/env bash
# Sets up what is missing, builds Corvane and runs every test, the window tests on a private
# Xvfb server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --output-on-failure --timeout 600 -j"$(nproc)"
