#!/usr/bin/env bash
# Sets up what is missing, builds Corvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Corvane is a desktop program and there is no display here (neither DISPLAY nor" >&2
    echo "WAYLAND_DISPLAY is set). Start it from a graphical session." >&2
    exit 1
fi
exec build/src/corvane "$@"
