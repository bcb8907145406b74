#!/usr/bin/env bash
# Remakes the README's picture: the real program, started with the sample files, on a private
# X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
mkdir -p docs
export CORVANE_SCREENSHOT="$PWD/docs/corvane.png"
cd build/tests
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Results into a folder under the home, as a user would have them.
mkdir -p "$home/config/Tessarine" "$home/Music/Converted"
printf '[Corvane]\nOutput%%20Folder=%s/Music/Converted/\n' "$home" > "$home/config/Tessarine/Tessarine.conf"
HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home \
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" ./tst_realwindow
echo "Wrote $CORVANE_SCREENSHOT"
