#!/usr/bin/env bash
# Renders the scalable icon at the sizes desktops look for; run by hand after changing it
# (needs rsvg-convert, Debian's librsvg2-bin). The results are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" app.corvane.Corvane.svg -o "app.corvane.Corvane-$size.png"
done
