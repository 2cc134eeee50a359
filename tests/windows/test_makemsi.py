"""The installer's builder (dist/windows/makemsi.py) on a small program folder of its own: the
same folder gives the same bytes wherever and whenever it is built, the codes follow the version
and the content, and every file lands in its folder. Needs wixl and msitools."""

import calendar
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "dist" / "windows"))
import makemsi  # noqa: E402

WXS = """<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="$(var.ProductCode)" UpgradeCode="{0C6E1D0A-6A52-4C55-9D49-3C8E1E5D7B21}"
           Name="Fixture" Manufacturer="Tests" Version="$(var.Version)" Language="1033">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perUser"/>
    <MediaTemplate EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="LocalAppDataFolder">
        <Directory Id="INSTALLDIR" Name="Fixture"/>
      </Directory>
    </Directory>
    <Feature Id="All" Level="1"><ComponentGroupRef Id="ProgramFolder"/></Feature>
  </Product>
</Wix>
"""

FILES = {
    "Index.htm": b"<p>help</p>",
    "Quibbet.exe": b"MZ program",
    "platforms/qwindows.dll": b"MZ plugin",
    # A folder that holds only folders.
    "licenses/qtbase/copyright.txt": b"copyright",
    "licenses/qtbase/LICENSES/LGPL-3.0-only.txt": b"licence",
}
SECONDS = 1797552000


def table(msi, name):
    """The rows of one of the package's tables, as dicts."""
    text = subprocess.run(["msiinfo", "export", str(msi), name], capture_output=True, text=True,
                          check=True).stdout
    lines = text.splitlines()
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:]]


def summary(msi):
    text = subprocess.run(["msiinfo", "suminfo", str(msi)], capture_output=True, text=True,
                          check=True, env=dict(os.environ, TZ="UTC")).stdout
    return dict(line.split(": ", 1) for line in text.splitlines() if ": " in line)


class MakeMsi(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="test-makemsi-"))
        self.addCleanup(shutil.rmtree, self.work)
        self.wxs = self.work / "Fixture.wxs"
        self.wxs.write_text(WXS)
        self.folder = self.fixture(self.work / "one" / "Fixture", FILES)

    def fixture(self, folder, files):
        for name, content in files.items():
            (folder / name).parent.mkdir(parents=True, exist_ok=True)
            (folder / name).write_bytes(content)
        return folder

    def build(self, folder, version="1.2.3", name="package.msi"):
        msi = self.work / name
        makemsi.build(self.wxs, folder, msi, version, SECONDS)
        return msi

    def test_same_bytes_from_another_path_at_another_time(self):
        first = self.build(self.folder, name="first.msi")
        other = self.fixture(self.work / "elsewhere" / "deeper" / "Fixture", FILES)
        for path in other.rglob("*"):
            os.utime(path, (SECONDS + 12345, SECONDS + 12345))
        time.sleep(1.1)  # wixl dates the package with the clock's seconds
        second = self.build(other, name="second.msi")
        self.assertEqual(first.read_bytes(), second.read_bytes())
        info = summary(first)
        for field in ("Created", "Last saved"):
            self.assertEqual(calendar.timegm(time.strptime(info[field], "%a %b %d %H:%M:%S %Y")),
                             SECONDS, field)
        self.assertRegex(info["Revision number (UUID)"], r"^\{[0-9A-F-]{36}\}$")
        self.assertNotEqual(info["Revision number (UUID)"], makemsi.NULL_GUID)

    def test_codes_follow_the_version_and_the_content(self):
        base = self.build(self.folder, "1.2.3", "base.msi")
        newer = self.build(self.folder, "1.2.4", "newer.msi")
        changed = self.fixture(self.work / "two" / "Fixture",
                               dict(FILES, **{"Quibbet.exe": b"MZ program, rebuilt"}))
        rebuilt = self.build(changed, "1.2.3", "rebuilt.msi")
        props = {msi: {row["Property"]: row["Value"] for row in table(msi, "Property")}
                 for msi in (base, newer, rebuilt)}
        self.assertEqual(props[base]["ProductCode"], props[rebuilt]["ProductCode"])
        self.assertNotEqual(props[base]["ProductCode"], props[newer]["ProductCode"])
        self.assertEqual({p["UpgradeCode"] for p in props.values()},
                         {"{0C6E1D0A-6A52-4C55-9D49-3C8E1E5D7B21}"})
        self.assertEqual(props[newer]["ProductVersion"], "1.2.4")
        packages = {summary(msi)["Revision number (UUID)"] for msi in (base, newer, rebuilt)}
        self.assertEqual(len(packages), 3)
        # A folder's component is the same one in every version.
        components = [{row["Component"]: row["ComponentId"] for row in table(msi, "Component")}
                      for msi in (base, newer)]
        self.assertEqual(components[0], components[1])

    def test_every_file_in_its_folder(self):
        msi = self.build(self.folder)
        # Each folder's path under INSTALLDIR, from the parents' links.
        paths, rows = {"INSTALLDIR": ""}, table(msi, "Directory")
        while any(row["Directory_Parent"] in paths and row["Directory"] not in paths
                  for row in rows):
            for row in rows:
                if row["Directory_Parent"] in paths and row["Directory"] not in paths:
                    paths[row["Directory"]] = "/".join(
                        filter(None, (paths[row["Directory_Parent"]], row["DefaultDir"])))
        folders = ["licenses", "licenses/qtbase", "licenses/qtbase/LICENSES", "platforms"]
        self.assertEqual(sorted(filter(None, paths.values())), folders)

        components = {row["Component"]: row for row in table(msi, "Component")}
        files = table(msi, "File")
        placed = {"/".join(filter(None, (paths[components[row["Component_"]]["Directory_"]],
                                         row["FileName"]))): int(row["FileSize"])
                  for row in files}
        self.assertEqual(placed, {name: len(content) for name, content in FILES.items()})
        # The program tells Windows Installer that its folder's component is there.
        program = next(row["File"] for row in files if row["FileName"] == "Quibbet.exe")
        top = [row for row in components.values() if row["Directory_"] == "INSTALLDIR"]
        self.assertEqual([row["KeyPath"] for row in top], [program])
        # Every folder is taken away on uninstall, the one that holds only folders too.
        removed = sorted(paths[row["DirProperty"]] for row in table(msi, "RemoveFile"))
        self.assertEqual(removed, [""] + folders)

    def test_versions_windows_installer_cannot_compare(self):
        self.assertEqual(makemsi.product_version("255.255.65535"), "255.255.65535")
        self.assertEqual(makemsi.product_version("1.01.0"), "1.1.0")
        for version in ("1.2", "1.2.3.4", "256.0.0", "1.256.0", "1.0.65536", "v1.0.0", ""):
            with self.subTest(version=version), self.assertRaises(ValueError):
                makemsi.product_version(version)


if __name__ == "__main__":
    unittest.main()
