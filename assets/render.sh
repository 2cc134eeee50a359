#!/bin/bash
# Regenerates the pictures in this folder from their sources:
#   bomb.svg          -> bomb.jpg (built-in picture), bomb001.jpg, bomb002.jpg (fuse frames)
#   frame2.css        -> swaps the spark for the second frame
#   quibbet_icon.py   -> quibbet.png, quibbet.ico (window icon), quibbet-64.png, quibbet-128.png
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

python3 quibbet_icon.py .

# Larger copies of the window icon for the desktop's menus, pixel for pixel (no smoothing).
for size in 64 128; do
    convert quibbet.png -filter point -resize "${size}x${size}" -strip "PNG8:quibbet-$size.png"
done
