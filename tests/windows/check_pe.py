"""Reads the Windows program folder back with an independent PE reader (pefile) and checks what
a Windows user gets: Quibbet.exe is a GUI-subsystem program with the Japanese version block and
its icon at 16, 24, 32, 48 and 256 pixels (the 32 x 32 one the 16-colour window icon, the others
drawn at their size), every DLL that it or a DLL of the folder imports is in the
folder or comes with Windows, every module is stripped, and the folder holds the files the
program reads and the licence texts of what it ships.

Usage: check_pe.py FOLDER. Prints each finding; exits 1 if any check fails.
"""

import pathlib
import struct
import sys
import zlib

import pefile

# The version block as the program's external interfaces describe it.
LANGUAGE, CODE_PAGE = 0x0411, 1200
STRINGS = {
    "Comments": "爆弾ゲーム。決めた数字を言った人が負け。結構頭を使います。  楽しんで下さい。",
    "CompanyName": "Ulmaro",
    "FileVersion": "1.01",
    "InternalName": "Quibbet",
    "OriginalFilename": "Quibbet.exe",
    "ProductName": "Quibbet",
    "ProductVersion": "1.01",
}
FIXED_VERSION = (1, 1, 0, 0)

# DLLs that every 64-bit Windows 10 and later has in its system folder, of those that Qt, the
# MinGW runtime and the program may import; API sets (api-ms-win-*, ext-ms-win-*) are resolved by
# the loader itself.
SYSTEM_DLLS = {
    "advapi32", "authz", "bcrypt", "cfgmgr32", "combase", "comctl32", "comdlg32", "crypt32",
    "d2d1", "d3d11", "d3d12", "d3d9", "d3dcompiler_47", "dcomp", "dnsapi", "dwmapi", "dwrite",
    "dxgi", "gdi32", "imm32", "iphlpapi", "kernel32", "mpr", "msvcrt", "netapi32", "ntdll",
    "ole32", "oleaut32", "opengl32", "powrprof", "propsys", "rpcrt4", "secur32", "setupapi",
    "shcore", "shell32", "shlwapi", "ucrtbase", "uiautomationcore", "user32", "userenv",
    "uxtheme", "version", "winhttp", "wininet", "winmm", "winspool", "ws2_32", "wtsapi32",
}
API_SET_PREFIXES = ("api-ms-win-", "ext-ms-win-")

RT_ICON, RT_GROUP_ICON = 3, 14
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2

failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail else ""))
    if not ok:
        failures.append(what)


def version_block(pe):
    tables = [table for info in getattr(pe, "FileInfo", []) for entry in info
              if entry.Key == b"StringFileInfo" for table in entry.StringTable]
    check("one string table", len(tables) == 1, f"{len(tables)} found")
    if tables:
        lang = tables[0].LangID.decode().upper()
        check("string table language and code page", lang == f"{LANGUAGE:04X}{CODE_PAGE:04X}",
              lang)
        strings = {k.decode("utf-8"): v.decode("utf-8") for k, v in tables[0].entries.items()}
        for name, expected in STRINGS.items():
            check(f"string {name}", strings.get(name) == expected, repr(strings.get(name)))
        extra = sorted(set(strings) - set(STRINGS))
        check("no other strings", not extra, ", ".join(extra))

    translations = [var.entry.get(b"Translation") for info in getattr(pe, "FileInfo", [])
                    for entry in info if entry.Key == b"VarFileInfo" for var in entry.Var]
    translations = [t.decode() if isinstance(t, bytes) else t for t in translations]
    expected = f"0x{LANGUAGE:04x} 0x{CODE_PAGE:04x}"
    check("translation 0411, 04B0", translations == [expected], repr(translations))

    fixed = pe.VS_FIXEDFILEINFO[0]
    for field in ("File", "Product"):
        ms, ls = getattr(fixed, field + "VersionMS"), getattr(fixed, field + "VersionLS")
        found = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        check(f"fixed {field.lower()} version 1.1.0.0", found == FIXED_VERSION, str(found))


def resources(pe, kind):
    """{id: data} of the resources of one type, of whatever language."""
    found = {}
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != kind:
            continue
        for name_entry in type_entry.directory.entries:
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                found[name_entry.id] = pe.get_data(data.OffsetToData, data.Size)
    return found


ICON_SIZES = (16, 24, 32, 48, 256)


def png_pixels(data):
    """(width, height, [(r, g, b, a)...]) of an 8-bit RGB or RGBA, non-interlaced PNG."""
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        if kind == b"IHDR":
            header = struct.unpack_from(">IIBBBBB", data, at + 8)
        elif kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    channels = 4 if colour == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)
    pixels, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:][:stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                left = left if pa <= pb and pa <= pc else up if pb <= pc else corner
            line[i] = (line[i] + (0, left, up, (left + up) // 2, left)[kind]) & 0xFF
        pixels += [tuple(line[x:x + channels]) + (255,) * (4 - channels)
                   for x in range(0, stride, channels)]
        previous = line
    return width, height, pixels


def icon_image(size, bits, image):
    """Checks one image of the icon at SIZE: a bitmap or PNG of that size, fully opaque; the
    32 x 32 one the window icon's 16 colours, the others drawn at their own size."""
    if image.startswith(b"\x89PNG\r\n\x1a\n"):
        width, height, pixels = png_pixels(image)
        check(f"the {size} x {size} image is a PNG of that size", (width, height) == (size, size),
              f"{width} x {height}")
        opaque = all(a == 255 for *_, a in pixels)
        colours = len({p[:3] for p in pixels})
    else:
        header, width, height, _, bmp_bits = struct.unpack_from("<IiiHH", image)
        check(f"the {size} x {size} image is a bitmap of that size at {bits} bits a pixel",
              (header, width, height, bmp_bits) == (40, size, 2 * size, bits),
              f"header {header}, {width} x {height // 2}, {bmp_bits} bits")
        if bmp_bits == 4:
            palette = [image[40 + 4 * i:40 + 4 * i + 3] for i in range(16)]
            rows = image[40 + 16 * 4:40 + 16 * 4 + size * size // 2]
            colours = len({palette[n] for b in rows for n in (b >> 4, b & 15)})
            alpha_ok = True
            mask_at = 40 + 16 * 4 + size * size // 2
        else:
            xor = image[40:40 + 4 * size * size]
            colours = len({xor[i:i + 3] for i in range(0, len(xor), 4)})
            alpha_ok = all(xor[i] == 255 for i in range(3, len(xor), 4))
            mask_at = 40 + 4 * size * size
        # The transparency mask after the colour rows: one bit a pixel, rows padded to four
        # bytes; a set bit is a transparent pixel.
        mask = image[mask_at:]
        opaque = alpha_ok and len(mask) == (size + 31) // 32 * 4 * size and not any(mask)
    check(f"the {size} x {size} image has no transparent pixels", opaque)
    if size == 32:
        check("the 32 x 32 image is the window icon in 16 colours", bits == 4 and colours <= 16,
              f"{bits} bits, {colours} colours")
    else:
        # An enlargement of the 16-colour window icon would keep its few colours.
        check(f"the {size} x {size} image is drawn at its size", colours > 32,
              f"{colours} colours")


def icon(pe):
    groups = resources(pe, RT_GROUP_ICON)
    check("one icon group", len(groups) == 1, f"{len(groups)} found")
    if not groups:
        return
    group = next(iter(groups.values()))
    _, kind, count = struct.unpack_from("<HHH", group)
    entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]
    sizes = sorted(width or 256 for width, *_ in entries)
    check("the group holds the icon at 16, 24, 32, 48 and 256 pixels",
          kind == 1 and tuple(sizes) == ICON_SIZES, f"type {kind}, sizes {sizes}")
    images = resources(pe, RT_ICON)
    for width, height, colours, _, planes, bits, _, image_id in entries:
        size = width or 256
        check(f"the {size} x {size} entry is square", (height or 256) == size)
        if size == 32:
            check("the 32 x 32 entry has 16 colours at 4 bits", (colours, bits) == (16, 4),
                  f"{colours} colours, {bits} bits")
        image = images.get(image_id)
        check(f"the {size} x {size} image is there", image is not None)
        if image is not None:
            icon_image(size, bits, image)


def imported_dlls(path):
    pe = pefile.PE(str(path), fast_load=True)
    pe.parse_data_directories(directories=[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]])
    entries = (getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])
               + getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []))
    return {entry.dll.decode().lower() for entry in entries}


def stripped(folder):
    for module in sorted(p for p in folder.rglob("*") if p.suffix.lower() in (".exe", ".dll")):
        pe = pefile.PE(str(module), fast_load=True)
        debug = [name for name in (section.Name.rstrip(b"\0").decode()
                                   for section in pe.sections) if name.startswith(".debug")]
        symbols = pe.FILE_HEADER.NumberOfSymbols
        check(f"{module.relative_to(folder)} is stripped", not debug and not symbols,
              f"{symbols} symbols, sections {', '.join(debug)}" if debug or symbols else "")


def imports(folder):
    # Windows looks for a DLL's imports in the executable's folder, then in its system folder;
    # the plugins' folders are not searched.
    shipped = {p.name.lower() for p in folder.iterdir() if p.suffix.lower() == ".dll"}
    modules = sorted(p for p in folder.rglob("*") if p.suffix.lower() in (".exe", ".dll"))
    for module in modules:
        missing = sorted(dll for dll in imported_dlls(module)
                         if dll not in shipped and dll.removesuffix(".dll") not in SYSTEM_DLLS
                         and not dll.startswith(API_SET_PREFIXES))
        check(f"imports of {module.relative_to(folder)}", not missing,
              "missing " + ", ".join(missing) if missing else "")
    unused = shipped - {dll for module in modules for dll in imported_dlls(module)}
    check("every DLL beside the executable is imported by something", not unused,
          ", ".join(sorted(unused)))


def main():
    folder = pathlib.Path(sys.argv[1])
    exe = folder / "Quibbet.exe"
    pe = pefile.PE(str(exe))
    check("Quibbet.exe is a 64-bit program", pe.FILE_HEADER.Machine == 0x8664)
    check("Quibbet.exe opens no console (GUI subsystem)",
          pe.OPTIONAL_HEADER.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI,
          f"subsystem {pe.OPTIONAL_HEADER.Subsystem}")
    version_block(pe)
    icon(pe)
    imports(folder)
    stripped(folder)
    for name in ("bomb001.jpg", "bomb002.jpg", "Index.htm", "bomb.jpg",
                 "QuibbetGothic-LICENSE.txt",  # the licence of the program's own font
                 "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll"):
        check(f"{name} is in the folder", (folder / name).is_file())
    # The pictures are decoded with libjpeg-turbo, linked into the program.
    check("no image format plugin is shipped", not (folder / "imageformats").exists())
    for library in ("qtbase", "libjpeg-turbo", "mingw-w64-runtime"):
        texts = [p for p in (folder / "licenses" / library).rglob("*") if p.is_file()]
        check(f"licence texts of {library}", bool(texts), f"{len(texts)} files")
    for library in ("qtbase", "libjpeg-turbo"):
        check(f"the source of {library} is named",
              (folder / "licenses" / library / "source.txt").is_file())
    if failures:
        print(f"{len(failures)} checks failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
