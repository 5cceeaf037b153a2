#!/usr/bin/env bash
# Renders the hicolor PNGs committed beside this script; run it after editing a drawing.
# 16 px has its own pixel-grid drawing, 32 px is the window's own 32x32 icon, the larger
# sizes come from the scalable drawing. Needs librsvg2-bin and imagemagick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
id=io.github.quorvel.Quorvel
out() { mkdir -p "$here/hicolor/$1x$1/apps" && echo "$here/hicolor/$1x$1/apps/$id.png"; }

rsvg-convert -w 16 -h 16 "$here/$id-16.svg" -o "$(out 16)"
convert "$here/../../resources/MAINICON.xpm" -strip "PNG32:$(out 32)"
for size in 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$here/$id.svg" -o "$(out "$size")"
done
