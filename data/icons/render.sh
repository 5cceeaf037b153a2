#!/usr/bin/env bash
# Renders the hicolor PNGs committed beside this script; run it after editing a drawing.
# 16 px has its own pixel-grid drawing, 32 px is the window's own 32x32 icon, the larger
# sizes come from the scalable drawing. The same pictures make resources/Quorvel.ico, the
# Windows icon. Needs librsvg2-bin, imagemagick and icoutils.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
id=io.github.quorvel.Quorvel
out() { mkdir -p "$here/hicolor/$1x$1/apps" && echo "$here/hicolor/$1x$1/apps/$id.png"; }

rsvg-convert -w 16 -h 16 "$here/$id-16.svg" -o "$(out 16)"
convert "$here/../../resources/MAINICON.xpm" -strip "PNG32:$(out 32)"
for size in 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$here/$id.svg" -o "$(out "$size")"
done

# Windows asks for 20, 24 and 40 besides (small icons and the taskbar at 125 to 250 %
# scaling). Smaller entries are 32-bit bitmaps, 256 a PNG as Windows expects it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for size in 20 24 40; do
    rsvg-convert -w "$size" -h "$size" "$here/$id.svg" -o "$scratch/$size.png"
done
icotool -c -o "$here/../../resources/Quorvel.ico" "$(out 16)" "$scratch/20.png" "$scratch/24.png" \
    "$(out 32)" "$scratch/40.png" "$(out 48)" "$(out 64)" -r "$(out 256)"
