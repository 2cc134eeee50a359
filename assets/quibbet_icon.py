#!/usr/bin/env python3
"""Writes the Quibbet window icon, pixel for pixel, as quibbet.png and quibbet.ico.

32 x 32, 16 colours from the classic VGA palette, fully opaque (the ICO's AND
mask is all zero).  Edit the picture below; one letter per pixel:

  . cyan   K black   W white   S silver   G grey   R red   Y yellow
  M maroon O olive
"""
import os
import struct
import sys
import zlib

PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 maroon
    (0x00, 0x80, 0x00),  # 2 green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 fuchsia
    (0x00, 0xFF, 0xFF),  # 14 cyan
    (0xFF, 0xFF, 0xFF),  # 15 white
]

LETTERS = {'K': 0, 'M': 1, 'O': 3, 'S': 7, 'G': 8, 'R': 9, 'Y': 11, '.': 14, 'W': 15}

PICTURE = """
..........................R.....
.......................R..R..R..
........................RRYRR...
........................RYYYR...
......................RRYYWYYRR.
........................RYYYR...
.......................GRRYRR...
......................GR..R..R..
..................SSGGG...R.....
............KKK...SGGG..........
.........KKKKKKKKKGGGK..........
.......KKKKKKKKKKKGGKK..........
......KKKKKKKKKKKKKKK...........
.....KKKKKWWWSKKKKKKKK..........
....KKKKWWWSKKKKKKKKKKK.........
....KKKWWSKKKKKKKKKKKKK.........
...KKKKWSKKKKKKKKKKKKKKK........
...KKKWSKKKKKKKKKKKKKKKK........
...KKKWSKKKKKKKKKKKKKKKK........
...KKKKKKKKKKKKKKKKKKKKK........
...KKKKKKKKKKKKKKKKKKKKK........
...KKKKKKKKKKKKKKKKKKKKK........
...KKKKKKKKKKKKKKKKKKKKK........
...KKKKKKKKKKKKKKKKKKKKK........
....KKKKKKKKKKKKKKKKKKK.........
....KKKKKKKKKKKKKKKKKKK.........
.....KKKKKKKKKKKKKKKKK..........
......KKKKKKKKKKKKKKK...........
.......KKKKKKKKKKKKK............
.........KKKKKKKKK..............
............KKK.................
................................
"""

SIZE = 32


def pixels():
    rows = PICTURE.strip('\n').split('\n')
    if len(rows) != SIZE or any(len(r) != SIZE for r in rows):
        sys.exit('quibbet_icon.py: the picture must be 32 rows of 32 letters')
    return [[LETTERS[c] for c in row] for row in rows]


def pack4(row):
    return bytes((row[i] << 4) | row[i + 1] for i in range(0, len(row), 2))


def png_bytes(px):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack('>IIBBBBB', SIZE, SIZE, 4, 3, 0, 0, 0)  # 4-bit, paletted
    plte = b''.join(bytes(c) for c in PALETTE)
    raw = b''.join(b'\x00' + pack4(row) for row in px)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'PLTE', plte)
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def ico_bytes(px):
    xor = b''.join(pack4(row) for row in reversed(px))      # bottom-up, 16 bytes a row
    and_mask = bytes(4 * SIZE)                               # 32 bits a row, all opaque
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(xor) + len(and_mask), 0, 0, 16, 0)
    palette = b''.join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    image = header + palette + xor + and_mask
    icondir = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return icondir + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    px = pixels()
    with open(os.path.join(out, 'quibbet.png'), 'wb') as f:
        f.write(png_bytes(px))
    with open(os.path.join(out, 'quibbet.ico'), 'wb') as f:
        f.write(ico_bytes(px))


if __name__ == '__main__':
    main()
