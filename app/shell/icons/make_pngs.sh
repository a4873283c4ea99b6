#!/usr/bin/env bash
# Renders the application icon's PNG sizes from kelvane.svg into png/
# (committed, so a build needs no SVG renderer). Run after changing the SVG.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/png"
for size in 16 24 32 48 64 128 256 512; do
  convert -background none -density 384 "$here/kelvane.svg" -resize "${size}x${size}" \
          -strip "PNG32:$here/png/kelvane-$size.png"
done
