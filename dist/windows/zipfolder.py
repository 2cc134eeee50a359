"""Zips a folder so that the same folder always gives the same bytes: the folder itself and every
folder and file under it, in the order of their paths, each dated SECONDS (seconds since 1970,
UTC, as the zip's local time of day), folders with the permissions 755 (the installation's
depend on the umask), files with those the installation gave them, compressed at one level.

Usage: zipfolder.py FOLDER ZIP SECONDS. The entries are named FOLDER's name/...
"""

import os
import pathlib
import stat
import sys
import time
import zipfile


def entry(name, path, when):
    info = zipfile.ZipInfo(name, date_time=when)
    mode = os.stat(path).st_mode
    if stat.S_ISDIR(mode):
        info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10  # and MS-DOS's directory bit
    else:
        info.external_attr = (stat.S_IFREG | stat.S_IMODE(mode)) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so that the permissions above are read
    return info


def main():
    folder, target, seconds = pathlib.Path(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    # Zip times are local times of day with two-second steps, from 1980 on.
    when = time.gmtime(max(seconds, 315532800))[:6]
    paths = sorted(folder.rglob("*"), key=lambda p: p.relative_to(folder).as_posix())
    with zipfile.ZipFile(target, "w", compresslevel=9) as archive:
        for path in [folder] + paths:
            name = path.relative_to(folder.parent).as_posix()
            if path.is_dir():
                archive.writestr(entry(name + "/", path, when), b"")
            else:
                archive.writestr(entry(name, path, when), path.read_bytes())


if __name__ == "__main__":
    main()
