#!/usr/bin/env bash
# Draws the window's banner and the program icon with ImageMagick. The results are kept in the
# repository, so building needs no ImageMagick; run this again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
font=DejaVu-Sans-Bold
light=DejaVu-Sans

# Banner: 619 x 102, 24-bit colour (no alpha), in the window's blue-greys.
convert -size 102x619 gradient:'#2f4a6b'-'#859ebc' -rotate -90 \
  \( -size 619x102 xc:none -fill '#ffffff22' -draw 'circle 560,-40 700,60' \
     -fill '#ffffff18' -draw 'circle 600,140 690,60' \) -composite \
  -stroke '#dfe8f2' -strokewidth 3 -fill none \
  -draw 'path "M 28,70 Q 52,30 88,44 Q 66,50 60,66 Q 80,58 100,62 Q 70,72 54,86 Z"' \
  -stroke none -fill '#dfe8f2' -draw 'circle 84,46 87,46' \
  -fill white -font "$font" -pointsize 30 -annotate +120+52 'Velmora Kestrin Packager' \
  -fill '#dfe8f2' -font "$light" -pointsize 14 \
  -annotate +122+78 'Seal a folder into one protected package' \
  -type TrueColor -define png:color-type=2 PNG24:banner.png

# Icon: a sealed parcel with a keyhole, drawn once large and scaled to the hicolor sizes.
convert -size 256x256 xc:none \
  -fill '#2f4a6b' -draw 'roundrectangle 16,16 240,240 36,36' \
  -fill '#94acc4' -draw 'roundrectangle 40,64 216,216 14,14' \
  -fill '#859ebc' -draw 'polygon 40,64 128,28 216,64 128,100' \
  -fill '#dfe8f2' -draw 'rectangle 118,64 138,216' \
  -fill '#2f4a6b' -draw 'circle 128,142 128,122' -draw 'polygon 118,150 138,150 144,188 112,188' \
  -depth 8 PNG32:icon-256.png
for size in 16 32 48 64 128; do
  convert icon-256.png -resize ${size}x${size} -depth 8 PNG32:icon-${size}.png
done
