#!/bin/bash
# Regenerates the pictures in this folder from their sources:
#   bomb.svg          -> bomb.jpg (built-in picture), bomb001.jpg, bomb002.jpg (fuse frames)
#   frame2.css        -> swaps the spark for the second frame
#   quibbet-icon.svg  -> quibbet-16.png ... quibbet-256.png (the icon at the desktop's other sizes)
#   quibbet_icon.py   -> quibbet.png (window icon), quibbet.ico (it and the renders at 16, 24, 48
#                        and 256)
# Needs the Debian packages librsvg2-bin, imagemagick, libjpeg-turbo-progs and python3.
set -euo pipefail
cd "$(dirname "$0")"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Baseline JFIF, YCbCr, no metadata beyond the JFIF header.
to_jpeg() {
    convert "$1" -background white -alpha remove -alpha off \
        -colorspace sRGB -type TrueColor -strip \
        -interlace none -sampling-factor 2x2,1x1,1x1 -quality 90 \
        "JPEG:$2"
}

# The built-in picture at its own size.
rsvg-convert --width 615 --height 811 bomb.svg -o "$tmp/builtin.png"
to_jpeg "$tmp/builtin.png" bomb.jpg

# The fuse frames at twice the picture's 120 x 132 pixels, already stretched to its proportions:
# the decoder's 1/2 DCT scaling then yields the shown size exactly, and a twice as dense screen
# shows them as they are. Small files keep the tick, which reads and decodes one anew every half
# second, cheap: libjpeg's default quality, optimised Huffman tables.
fuse_jpeg() {
    convert "$1" -background white -alpha remove -alpha off -colorspace sRGB PPM:- |
        cjpeg -sample 2x2,1x1,1x1 -optimize -outfile "$2"
}
rsvg-convert --width 240 --height 264 bomb.svg -o "$tmp/frame1.png"
rsvg-convert --width 240 --height 264 --stylesheet frame2.css bomb.svg -o "$tmp/frame2.png"
fuse_jpeg "$tmp/frame1.png" bomb001.jpg
fuse_jpeg "$tmp/frame2.png" bomb002.jpg

# The icon at every size the desktop's menus and Windows ask for but the window icon's 32, each
# drawn from the shapes at its own size (not the 32 x 32 pixels enlarged).
for size in 16 24 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" quibbet-icon.svg -o "quibbet-$size.png"
done
python3 quibbet_icon.py .
