#!/usr/bin/env bash
# Makes the program's own font, QuibbetGothic.ttf, from Ume P Gothic (Debian's
# fonts-horai-umefont): only the characters the program can show (characters.txt, printable
# ASCII, the full-width forms and the ideographic space), with the outlines' hinting, under a
# family name of its own so that it never stands in for an installed Ume P Gothic.
#   subset.sh [UME_P_GOTHIC_TTF]
# Needs Debian's python3-fonttools.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=${1:-/usr/share/fonts/truetype/horai-umefont/ume-pgo4.ttf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 -m fontTools.subset "$source" \
    --text-file="$here/characters.txt" \
    --unicodes=U+0020-007E,U+00A0-00FF,U+3000,U+FF01-FF5E \
    --layout-features='*' --name-IDs='*' --name-languages='*' --notdef-outline \
    --output-file="$work/subset.ttf"

/usr/bin/python3 - "$work/subset.ttf" "$here/QuibbetGothic.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont

# Saved as it is stamped: the same source gives the same file, byte for byte.
font = TTFont(sys.argv[1], recalcTimestamp=False)
names = font["name"]
family = "Quibbet Gothic"
for record in list(names.names):
    if record.nameID in (1, 3, 4, 6, 16, 17, 18):
        names.removeNames(nameID=record.nameID)
names.setName(family, 1, 3, 1, 0x409)
names.setName("Regular", 2, 3, 1, 0x409)
names.setName(family + " Regular; subset of Ume P Gothic", 3, 3, 1, 0x409)
names.setName(family, 4, 3, 1, 0x409)
names.setName("QuibbetGothic-Regular", 6, 3, 1, 0x409)
names.setName("A subset of Ume P Gothic by HORAI Wataru, reduced to the characters the "
              "game Quibbet shows.", 10, 3, 1, 0x409)
names.setName("This font is a free software. Unlimited permission is granted to use, copy, and "
              "distribute it, with or without modification, either commercially and "
              "noncommercially. THIS FONT IS PROVIDED \"AS IS\" WITHOUT WARRANTY.",
              13, 3, 1, 0x409)
font["head"].created = font["head"].modified = 0
font.save(sys.argv[2], reorderTables=True)
PY
