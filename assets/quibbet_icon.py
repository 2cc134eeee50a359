#!/usr/bin/env python3
"""Writes the Quibbet window icon, pixel for pixel, as quibbet.png and quibbet.xpm (the same
pixels as C text, which the program compiles in and reads without an image reader), and the
executable's icon file quibbet.ico.

The window icon is 32 x 32, 16 colours from the classic VGA palette, fully opaque (the ICO's
AND mask is all zero).  Edit the picture below; one letter per pixel:

  . cyan   K black   W white   S silver   G grey   R red   Y yellow
  M maroon O olive

quibbet-icon.svg draws the same picture as shapes on the same grid; render.sh renders it at
the other sizes (quibbet-SIZE.png).  quibbet.ico holds the 32 x 32 window icon as it is, in 16
colours, and beside it the renders at 16, 24 and 48 pixels (32-bit bitmaps, fully opaque) and
at 256 (PNG, as Windows keeps its largest icons), so that no size is an enlargement of
another's pixels.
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


# The renders at these sizes join the 32 x 32 image in the icon file; 256 is kept as PNG.
RENDERED_SIZES = (16, 24, 48, 256)
PNG_SIZES = (256,)


def xpm_bytes(px):
    """The window icon as an XPM: one hexadecimal digit a pixel, the colours it uses."""
    used = sorted({i for row in px for i in row})
    lines = [f'"{SIZE} {SIZE} {len(used)} 1"']
    lines += [f'"{i:x} c #{r:02X}{g:02X}{b:02X}"' for i in used for (r, g, b) in [PALETTE[i]]]
    lines += ['"' + ''.join(f'{i:x}' for i in row) + '"' for row in px]
    return ('/* XPM */\nstatic const char *quibbet_icon[] = {\n' + ',\n'.join(lines) +
            '\n};\n').encode('ascii')


def window_icon_image(px):
    """The 32 x 32 window icon as an icon file's image: a 4-bit bitmap with its palette."""
    xor = b''.join(pack4(row) for row in reversed(px))      # bottom-up, 16 bytes a row
    and_mask = bytes(4 * SIZE)                               # 32 bits a row, all opaque
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(xor) + len(and_mask), 0, 0, 16, 0)
    palette = b''.join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    return header + palette + xor + and_mask


def read_png_rgba(data):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGB or RGBA, non-interlaced PNG, as
    rsvg-convert writes them."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit('quibbet_icon.py: not a PNG file')
    at, idat, header = 8, b'', None
    while at < len(data):
        length, kind = struct.unpack_from('>I4s', data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit('quibbet_icon.py: the renders must be 8-bit RGB(A), not interlaced')
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytes(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x:x + channels]) + ((255,) if channels == 3 else ())
                     for x in range(0, stride, channels)])
        previous = bytes(line)
    return width, height, rows


def rendered_image(path, size):
    """The render at SIZE as an icon file's image: the PNG itself, or a 32-bit bitmap."""
    with open(path, 'rb') as f:
        data = f.read()
    width, height, rows = read_png_rgba(data)
    if (width, height) != (size, size):
        sys.exit(f'quibbet_icon.py: {path} is {width} x {height}, not {size} x {size}')
    if any(a != 255 for row in rows for (_, _, _, a) in row):
        sys.exit(f'quibbet_icon.py: {path} has transparent pixels')
    if size in PNG_SIZES:
        return data
    xor = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    and_mask = bytes(((size + 31) // 32 * 4) * size)        # rows padded to 4 bytes, opaque
    header = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 32, 0,
                         len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def ico_bytes(px, folder):
    # (size, colours, bits, image), smallest first.
    images = [(SIZE, 16, 4, window_icon_image(px))]
    for size in RENDERED_SIZES:
        images.append((size, 0, 32,
                       rendered_image(os.path.join(folder, f'quibbet-{size}.png'), size)))
    images.sort(key=lambda image: image[0])
    icondir = struct.pack('<HHH', 0, 1, len(images))
    entries, data = b'', b''
    offset = 6 + 16 * len(images)
    for size, colours, bits, image in images:
        # A size of 256 is written as 0.
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, colours, 0, 1, bits,
                               len(image), offset + len(data))
        data += image
    return icondir + entries + data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    px = pixels()
    with open(os.path.join(out, 'quibbet.png'), 'wb') as f:
        f.write(png_bytes(px))
    with open(os.path.join(out, 'quibbet.xpm'), 'wb') as f:
        f.write(xpm_bytes(px))
    with open(os.path.join(out, 'quibbet.ico'), 'wb') as f:
        f.write(ico_bytes(px, out))


if __name__ == '__main__':
    main()
