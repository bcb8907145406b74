#!/usr/bin/env bash
# Remakes the README's picture: the real program, started with the sample files, on a private
# X server. The picture shows paths as a user has them: the program runs in a mount namespace of
# its own where a fresh /home holds a user's music folder, so neither the build tree nor a
# temporary folder appears in it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
mkdir -p docs
export CORVANE_SCREENSHOT="$PWD/docs/corvane.png"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    unshare --map-root-user --mount bash -euo pipefail -c '
        mount -t tmpfs tmpfs /home
        home=/home/robin
        mkdir -p "$home/Music/Loops" "$home/Music/Converted" "$home/.config/Tessarine" "$home/.run"
        chmod 700 "$home/.run"
        cp build/src/Samples/* "$home/Music/Loops/"
        printf "[Corvane]\nOutput%%20Folder=%s/Music/Converted/\n" "$home" \
            > "$home/.config/Tessarine/Tessarine.conf"
        cd build/tests
        HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/.run \
            CORVANE_SCREENSHOT_FOLDER=$home/Music/Loops ./tst_realwindow'
echo "Wrote $CORVANE_SCREENSHOT"
