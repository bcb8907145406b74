#!/usr/bin/env bash
# Sets up what is missing, builds Corvane (the program alone, not its tests) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh corvane
exec build/src/corvane "$@"
