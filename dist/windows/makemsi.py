"""Builds the Windows installer of a program folder with wixl, so that the same folder, version
and time always give the same bytes.

Usage: makemsi.py WXS FOLDER MSI VERSION SECONDS

WXS is the installer's source (Quibbet.wxs, configured from Quibbet.wxs.in), with the icon it
names beside it; FOLDER the program folder, installed as the folder INSTALLDIR of WXS. VERSION
is the product version (three numbers), SECONDS the build's time (seconds since 1970, UTC).

What wixl would otherwise make up anew on every run is derived here instead:
- the product code from the UpgradeCode of WXS and the version, so that one version always has
  the same one and every version another;
- a component for each folder, whose id and GUID come from the folder's path, and ids of the
  folders and files from their paths;
- the package code from the package's content, and the summary's dates (creation, last save)
  and the files' dates in the cabinet from SECONDS.
"""

import hashlib
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import uuid
import xml.etree.ElementTree as ET

WIX = "http://schemas.microsoft.com/wix/2006/wi"

# The summary information's properties that wixl sets from the clock and at random.
SUMMARY_STREAM = "\x05SummaryInformation"
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_LPSTR, VT_FILETIME = 30, 64
NULL_GUID = "{00000000-0000-0000-0000-000000000000}"


def product_version(text):
    """The version as Windows Installer compares it: major.minor.build, at most 255, 255 and
    65535."""
    match = re.fullmatch(r"(\d+)\.(\d+)\.(\d+)", text)
    if not match or any(int(part) > limit for part, limit in zip(match.groups(),
                                                                 (255, 255, 65535))):
        raise ValueError(f"not a Windows Installer product version: {text!r}")
    return ".".join(str(int(part)) for part in match.groups())


def guid(namespace, name):
    return "{" + str(uuid.uuid5(namespace, name)).upper() + "}"


def product_code(upgrade_code, version):
    return guid(upgrade_code, f"product {version}")


def upgrade_code_of(wxs):
    product = ET.parse(wxs).getroot().find(f"{{{WIX}}}Product")
    return uuid.UUID(product.get("UpgradeCode"))


def ident(kind, path):
    """An id for a folder or file of the program folder, from its path there (ids have at most
    72 characters of letters, digits, "_" and "."; paths may have others)."""
    return f"{kind}_{hashlib.sha1(path.encode()).hexdigest()[:24].upper()}"


def fragment(folder, source, upgrade_code):
    """The WiX fragment of FOLDER's folders and files, as the component group ProgramFolder
    under INSTALLDIR, each file's source named as SOURCE/<its path>."""
    root = ET.Element("Wix", xmlns=WIX)
    parts = ET.SubElement(root, "Fragment")
    group = ET.SubElement(parts, "ComponentGroup", Id="ProgramFolder")
    top = ET.SubElement(parts, "DirectoryRef", Id="INSTALLDIR")

    def add(directory, element):
        relative = directory.relative_to(folder).as_posix()
        relative = "" if relative == "." else relative
        entries = sorted(directory.iterdir(), key=lambda p: p.name)
        files = [p for p in entries if not p.is_dir()]
        component = ET.SubElement(element, "Component", Id=ident("c", relative),
                                  Guid=guid(upgrade_code, f"component {relative}"))
        ET.SubElement(group, "ComponentRef", Id=component.get("Id"))
        # The folder's program is what tells Windows Installer the component is there; a
        # folder without one is told by its first file, one without files by itself.
        programs = [p for p in files if p.suffix.lower() == ".exe"]
        key = (programs or files or [None])[0]
        for path in files:
            name = path.relative_to(folder).as_posix()
            file = ET.SubElement(component, "File", Id=ident("f", name), Name=path.name,
                                 Source=f"{source}/{name}")
            if path == key:
                file.set("KeyPath", "yes")
        # Taken away on uninstall once the files in it are.
        ET.SubElement(component, "RemoveFolder", Id=ident("r", relative), On="uninstall")
        for path in entries:
            if path.is_dir():
                name = path.relative_to(folder).as_posix()
                add(path, ET.SubElement(element, "Directory", Id=ident("d", name),
                                        Name=path.name))

    add(folder, top)
    ET.indent(root)
    return ET.tostring(root, encoding="unicode") + "\n"


# --- the compound file --------------------------------------------------------------------

def stream_offsets(data, name):
    """Where in the compound file DATA (an MSI) each byte of the stream NAME lies, in order."""
    u32 = lambda at: struct.unpack_from("<I", data, at)[0]  # noqa: E731
    sector_size = 1 << struct.unpack_from("<H", data, 0x1E)[0]
    mini_size = 1 << struct.unpack_from("<H", data, 0x20)[0]
    cutoff = u32(0x38)
    sector = lambda number: (number + 1) * sector_size  # noqa: E731 (the header is sector -1)
    entries = sector_size // 4

    # The sectors of the allocation table: 109 in the header, more in a chain of their own.
    table_sectors = [u32(0x4C + 4 * i) for i in range(109)]
    extra, count = u32(0x44), u32(0x48)
    for _ in range(count):
        table_sectors += [u32(sector(extra) + 4 * i) for i in range(entries - 1)]
        extra = u32(sector(extra) + 4 * (entries - 1))
    fat = []
    for number in table_sectors:
        if number < 0xFFFFFFFA:
            fat += struct.unpack_from(f"<{entries}I", data, sector(number))

    def chain(table, start):
        seen = []
        while start < 0xFFFFFFFA:
            if len(seen) > len(table):
                raise ValueError("a sector chain that loops")
            seen.append(start)
            start = table[start]
        return seen

    directory = b"".join(data[sector(n):sector(n) + sector_size] for n in chain(fat, u32(0x30)))
    found = root = None
    for at in range(0, len(directory), 128):
        length = struct.unpack_from("<H", directory, at + 64)[0]
        entry_name = directory[at:at + max(length - 2, 0)].decode("utf-16-le")
        kind = directory[at + 66]
        start, size = struct.unpack_from("<IQ", directory, at + 116)
        if kind == 5:
            root = (start, size)
        elif kind == 2 and entry_name == name:
            found = (start, size if sector_size > 512 else size & 0xFFFFFFFF)
    if found is None:
        raise ValueError(f"no stream {name!r} in the package")
    start, size = found
    if size >= cutoff:
        sectors, unit, place = chain(fat, start), sector_size, sector
    else:
        # A small stream lies in the mini stream, itself a stream of the root entry.
        minifat = []
        for number in chain(fat, u32(0x3C)):
            minifat += struct.unpack_from(f"<{entries}I", data, sector(number))
        container = chain(fat, root[0])
        sectors, unit = chain(minifat, start), mini_size

        def place(number):
            at = number * mini_size
            return sector(container[at // sector_size]) + at % sector_size
    return [place(sectors[i // unit]) + i % unit for i in range(size)]


def read_stream(data, offsets):
    return bytes(data[at] for at in offsets)


def write_stream(data, offsets, content):
    for at, byte in zip(offsets, content):
        data[at] = byte


def summary_values(stream):
    """{property id: (type, offset of its value in the stream)} of the first section."""
    section = struct.unpack_from("<I", stream, 28 + 16)[0]
    count = struct.unpack_from("<I", stream, section + 4)[0]
    values = {}
    for i in range(count):
        pid, at = struct.unpack_from("<II", stream, section + 8 + 8 * i)
        values[pid] = (struct.unpack_from("<I", stream, section + at)[0], section + at + 4)
    return values


def filetime(seconds):
    return (seconds + 11644473600) * 10_000_000


def set_summary(stream, seconds, package_code):
    stream = bytearray(stream)
    values = summary_values(stream)
    for pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM):
        kind, at = values[pid]
        assert kind == VT_FILETIME, (pid, kind)
        struct.pack_into("<Q", stream, at, filetime(seconds))
    kind, at = values[PID_REVNUMBER]
    length = struct.unpack_from("<I", stream, at)[0]
    text = package_code.encode("ascii") + b"\0"
    # The package code has the length of any GUID: it takes the place of wixl's in the stream.
    assert kind == VT_LPSTR and length == len(text), (kind, length)
    stream[at + 4:at + 4 + length] = text
    return bytes(stream)


def stamp(msi, seconds, upgrade_code):
    """Dates the package's summary SECONDS and gives it a package code made from its content."""
    data = bytearray(pathlib.Path(msi).read_bytes())
    offsets = stream_offsets(data, SUMMARY_STREAM)
    summary = read_stream(data, offsets)
    write_stream(data, offsets, set_summary(summary, seconds, NULL_GUID))
    code = guid(upgrade_code, "package " + hashlib.sha256(data).hexdigest())
    write_stream(data, offsets, set_summary(summary, seconds, code))
    pathlib.Path(msi).write_bytes(data)
    return code


def build(wxs, folder, msi, version, seconds):
    wxs, folder = pathlib.Path(wxs).resolve(), pathlib.Path(folder)
    version = product_version(version)
    upgrade_code = upgrade_code_of(wxs)
    with tempfile.TemporaryDirectory(prefix="makemsi-") as work:
        work = pathlib.Path(work)
        # wixl finds the sources by paths relative to the folders of its sources, and dates
        # each file in the cabinet with its time of modification.
        copy = work / folder.name
        shutil.copytree(folder, copy, copy_function=shutil.copyfile)
        for path in [copy, *copy.rglob("*")]:
            os.utime(path, (seconds, seconds))
        files = work / "files.wxs"
        files.write_text(fragment(copy, folder.name, upgrade_code), encoding="utf-8")
        output = work / "package.msi"
        subprocess.run(["wixl", "--arch", "x64", "-D", f"Version={version}",
                        "-D", f"ProductCode={product_code(upgrade_code, version)}",
                        "-o", str(output), str(wxs), str(files)], check=True, cwd=work)
        stamp(output, seconds, upgrade_code)
        shutil.move(output, msi)


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__.split("\n\n")[1])
    wxs, folder, msi, version, seconds = sys.argv[1:]
    build(wxs, folder, msi, version, int(seconds))


if __name__ == "__main__":
    main()
