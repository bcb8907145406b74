#!/usr/bin/env bash
# Installs the built program into a fresh prefix and checks it as a desktop and a software
# centre would: a valid desktop entry that names the program by its full path, clean AppStream
# data, the icons, the program offered for AIFF files, and no search path into the build tree.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

desktop=$prefix/share/applications/app.corvane.Corvane.desktop
desktop-file-validate "$desktop"
# An uninstall goes by the manifest: every installed file must be in it.
grep -qxF "$desktop" "$build/install_manifest.txt" || { echo "the desktop entry is not in the manifest"; exit 1; }
grep -qxF "Exec=\"$prefix/bin/corvane\" %F" "$desktop" || { echo "Exec is not the full path"; exit 1; }

# A file manager built on GIO offers the program for AIFF files, by the MIME cache that the
# install brought up to date. Only the prefix is asked, not the user's own choices.
for type in audio/x-aiff audio/x-aifc; do
    offered=$(XDG_DATA_DIRS="$prefix/share" XDG_DATA_HOME="$prefix/no-data-home" \
        XDG_CONFIG_HOME="$prefix/no-config-home" gio mime "$type")
    grep -qxP '\tapp\.corvane\.Corvane\.desktop' <<<"$offered" ||
        { echo "GIO does not offer Corvane for $type: $offered"; exit 1; }
done

# The one pedantic remark allowed: the reverse-DNS id keeps the capital of the program's name.
report=$(appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/app.corvane.Corvane.metainfo.xml")
remarks=$(grep -E '^[EWIP]: ' <<<"$report" | grep -v 'cid-contains-uppercase-letter' || true)
[ -z "$remarks" ] || { echo "AppStream remarks: $remarks"; exit 1; }

for size in 16 22 24 32 48 64 128 256; do
    test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/app.corvane.Corvane.png"
done
test -s "$prefix/share/icons/hicolor/scalable/apps/app.corvane.Corvane.svg"
test -s "$prefix/share/corvane/Samples/Arpeggio in C.aif"
test -s "$prefix/share/doc/corvane/LICENSE"

# The converters' keeper, where the program looks for it, runs a converter and ends as it ended.
status=0
"$prefix/libexec/corvane/corvane-keeper" - - - /bin/sh -c 'exit 3' || status=$?
[ "$status" -eq 3 ] || { echo "the installed keeper ended with $status, not 3"; exit 1; }

if readelf -d "$prefix/bin/corvane" | grep -E 'RPATH|RUNPATH'; then
    echo "the installed program carries a search path"
    exit 1
fi

# The uninstall README gives leaves nothing of Corvane's behind, not even an empty folder.
xargs -d '\n' rm < "$build/install_manifest.txt"
xargs -d '\n' dirname < "$build/install_manifest.txt" | sort -ru | grep -E '/corvane(/|$)' |
    xargs -d '\n' rmdir
left=$(find "$prefix" -iname '*corvane*')
[ -z "$left" ] || { echo "left after the uninstall: $left"; exit 1; }
echo "1 passed, 0 failed"
