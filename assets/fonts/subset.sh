#!/usr/bin/env bash
# Makes the program's own font, QuibbetGothic.ttf, from Ume P Gothic (Debian's
# fonts-horai-umefont): only the characters the program can show (characters.txt, printable
# ASCII, the full-width forms and the ideographic space), with the outlines' hinting, under a
# family name of its own so that it never stands in for an installed Ume P Gothic. Its zeros are
# plain rings, without Ume P Gothic's dot in the middle, as "ＭＳ Ｐゴシック" draws them.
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
from fontTools.ttLib.tables import ttProgram
from fontTools.ttLib.tables._g_l_y_f import GlyphCoordinates

# Saved as it is stamped and bounded: the same source gives the same file, byte for byte, and
# the glyphs left alone keep their bytes.
font = TTFont(sys.argv[1], recalcBBoxes=False, recalcTimestamp=False)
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

# The zeros, "0" and "０" with the vertical form that GSUB puts in place of "０", lose the dot:
# the smallest of their three contours, the other two being the ring's.
glyf = font["glyf"]
cmap = font.getBestCmap()
zeros = {cmap[0x30], cmap[0xFF10]}
for lookup in font["GSUB"].table.LookupList.Lookup:
    for subtable in lookup.SubTable:
        zeros |= {target for source, target in getattr(subtable, "mapping", {}).items()
                  if source in zeros}
for name in sorted(zeros):
    glyph = glyf[name]
    if glyph.isComposite() or glyph.numberOfContours != 3:
        sys.exit(f"subset.sh: {name} is not a ring and a dot; the source font has changed")
    ends = list(glyph.endPtsOfContours)
    spans = list(zip([0] + [end + 1 for end in ends[:-1]], ends))

    def area(span):
        points = glyph.coordinates[span[0]:span[1] + 1]
        xs, ys = [x for x, _ in points], [y for _, y in points]
        return (max(xs) - min(xs)) * (max(ys) - min(ys))

    first, last = min(spans, key=area)
    kept = [i for i in range(len(glyph.coordinates)) if not first <= i <= last]
    glyph.coordinates = GlyphCoordinates([glyph.coordinates[i] for i in kept])
    glyph.flags = bytearray(glyph.flags[i] for i in kept)
    glyph.endPtsOfContours = [end - (last - first + 1 if end > last else 0)
                              for end in ends if end != last]
    glyph.numberOfContours = len(glyph.endPtsOfContours)
    # Ume P Gothic hints its zeros by interpolating the untouched points alone, which names no
    # point; instructions that did would now name the wrong ones, and go.
    if any(not op.startswith(("SVTCA", "IUP")) for op in glyph.program.getAssembly()):
        glyph.program = ttProgram.Program()
        glyph.program.fromBytecode(b"")

font["head"].created = font["head"].modified = 0
font.save(sys.argv[2], reorderTables=True)
PY
