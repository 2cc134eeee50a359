"""Reads the Windows program folder back with an independent PE reader (pefile) and checks what
a Windows user gets: Quibbet.exe is a GUI-subsystem program with the Japanese version block and
the 32 x 32, 16-colour window icon, every DLL that it or a DLL of the folder imports is in the
folder or comes with Windows, every module is stripped, and the folder holds the files the
program reads and the licence texts of what it ships.

Usage: check_pe.py FOLDER. Prints each finding; exits 1 if any check fails.
"""

import pathlib
import struct
import sys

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


def icon(pe):
    groups = resources(pe, RT_GROUP_ICON)
    check("one icon group", len(groups) == 1, f"{len(groups)} found")
    if not groups:
        return
    group = next(iter(groups.values()))
    _, kind, count = struct.unpack_from("<HHH", group)
    check("the group holds one icon", kind == 1 and count == 1, f"type {kind}, {count} images")
    width, height, colours, _, planes, bits, _, image_id = struct.unpack_from("<BBBBHHIH",
                                                                               group, 6)
    check("the icon is 32 x 32 in 16 colours", (width, height, colours, bits) == (32, 32, 16, 4),
          f"{width} x {height}, {colours} colours, {bits} bits")
    image = resources(pe, RT_ICON).get(image_id)
    check("the icon's image is there", image is not None)
    if image is None:
        return
    size, bmp_width, bmp_height, _, bmp_bits = struct.unpack_from("<IiiHH", image)
    check("its bitmap is 32 x 32 at 4 bits a pixel",
          (size, bmp_width, bmp_height, bmp_bits) == (40, 32, 64, 4),
          f"header {size}, {bmp_width} x {bmp_height // 2}, {bmp_bits} bits")
    # After the header, the 16-colour palette and the colour rows comes the transparency mask:
    # one bit a pixel, rows padded to four bytes. A set bit is a transparent pixel.
    mask = image[40 + 16 * 4 + 32 * 32 // 2:]
    check("no transparent pixels", len(mask) == 32 * 4 and not any(mask),
          f"{len(mask)} mask bytes, {sum(bin(b).count('1') for b in mask)} set bits")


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
