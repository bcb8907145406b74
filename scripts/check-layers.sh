#!/bin/bash
# Refuses a build whose layers reach upwards, by any way the compiler's include paths let through:
# a quoted include that climbs ("../convert/x.h") or starts at the root, a call into a higher
# layer through a declaration of its own, or a widget-free layer that uses Qt GUI or Qt Widgets.
#
#   check-layers.sh SOURCE_FOLDER GUI_LIBRARIES -- LAYER=ARCHIVE=WIDGETS=BELOW ...
#
# GUI_LIBRARIES: the Qt GUI and Widgets libraries, separated by ":". Each layer names its folder
# under SOURCE_FOLDER, its static library, "yes" or "no" for whether it may use them, and the
# layers it may use, separated by ":".
set -euo pipefail
export LC_ALL=C
sources=$1
gui=$2
shift 3

failed=0
refuse() {
    echo "check-layers: $*" >&2
    failed=1
}

climbing=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(/|[^"]*\.\.)' \
    --include='*.h' --include='*.cpp' "$sources" || true)
if [ -n "$climbing" ]; then
    refuse "an include that does not name its layer's folder:"$'\n'"$climbing"
fi

strong() { nm --defined-only -g "$1" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u; }
wanted() { comm -23 <(nm --undefined-only -g "$1" 2>/dev/null | awk '{ print $NF }' | sort -u) \
                    <(nm --defined-only -g "$1" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u); }

declare -A archive widgets below
layers=()
for layer in "$@"; do
    IFS='=' read -r name file mayUseWidgets lower <<<"$layer"
    layers+=("$name")
    archive[$name]=$file
    widgets[$name]=$mayUseWidgets
    below[$name]=":$lower:"
done

guiSymbols=$(for library in ${gui//:/ }; do
    nm -D --defined-only "$library" | awk '{ print $NF }'; done | sed 's/@.*//' | sort -u)

for layer in "${layers[@]}"; do
    needs=$(wanted "${archive[$layer]}")
    for other in "${layers[@]}"; do
        if [ "$other" = "$layer" ] || [[ ${below[$layer]} == *":$other:"* ]]; then
            continue
        fi
        reached=$(comm -12 <(echo "$needs") <(strong "${archive[$other]}"))
        if [ -n "$reached" ]; then
            refuse "$layer calls into $other, which is not below it:"$'\n'"$(echo "$reached" | c++filt)"
        fi
    done
    if [ "${widgets[$layer]}" = no ]; then
        reached=$(comm -12 <(echo "$needs") <(echo "$guiSymbols"))
        if [ -n "$reached" ]; then
            refuse "$layer uses Qt GUI or Qt Widgets:"$'\n'"$(echo "$reached" | c++filt | head -20)"
        fi
    fi
done
exit $failed
