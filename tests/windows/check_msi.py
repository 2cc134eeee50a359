"""Installs the Windows installer under Wine as a Windows user would, plays the installed game
and takes it away again: on its own X server, in a Wine prefix and a home made for this run
(see check_wine.py), with the packages on C: and no other drive.

Checks:
- a silent install (msiexec /i /qn) succeeds, and the installed folder, in %LocalAppData%\\Programs,
  holds the zip's folders and files, byte for byte, and nothing else;
- the Start menu's shortcut "Quibbet" points at the installed Quibbet.exe, starts in its folder
  and shows the package's icon; started so, a whole game plays to the explosion and "終了";
- the uninstall entry is listed, with the publisher, the version, the install folder and the
  icon;
- a silent uninstall (msiexec /x /qn) leaves no file of the product, no shortcut, no cached
  package and no registry key or value that names it (the prefix's files and registry compared
  with those before the install);
- a build of a lower version from the same files, installed first, is replaced by the package:
  one entry remains, of the package's version; the lower one installed over it is refused, with
  a message box (downgrade.png in ARTEFACTS);
- nothing is written outside the prefix: the run's home holds nothing at the end but the host's
  graphics driver's shader cache.

Usage: check_msi.py WXS FOLDER ZIP MSI ARTEFACTS, on an X server of its own of 1024 x 768
pixels with no window manager (tests/support/xserver.sh -screen 0 1024x768x24 -- ...). WXS and
FOLDER are what MSI was built from (dist/windows/makemsi.py), for the lower version.
"""

import pathlib
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

here = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(here))
sys.path.insert(0, str(here.parent.parent / "dist" / "windows"))
import check_wine  # noqa: E402
import makemsi  # noqa: E402
from check_wine import check  # noqa: E402

ICON = here.parent.parent / "assets" / "quibbet.ico"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"


def properties(msi):
    """The package's Property table."""
    text = subprocess.run(["msiinfo", "export", str(msi), "Property"], capture_output=True,
                          text=True, check=True).stdout
    return dict(line.split("\t", 1) for line in text.splitlines()[3:] if "\t" in line)


def packed(code):
    """A GUID as Windows Installer names its keys: each of the first three groups reversed, the
    rest's bytes each with its two digits swapped."""
    digits = code.strip("{}").replace("-", "")
    swapped = "".join(digits[i + 1] + digits[i] for i in range(16, 32, 2))
    return digits[7::-1] + digits[11:7:-1] + digits[15:11:-1] + swapped


def lower_version(version):
    major, minor, build = (int(part) for part in version.split("."))
    if build:
        return f"{major}.{minor}.{build - 1}"
    if minor:
        return f"{major}.{minor - 1}.0"
    if major:
        return f"{major - 1}.0.0"
    raise ValueError(f"no version below {version}")


def shell_link(path):
    """What a .lnk file (the Shell Link binary format) points at: (target, working folder,
    icon)."""
    data = path.read_bytes()
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    if flags & 0x1:  # a target ID list
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & 0x2:  # link info, with the target's local path
        size, _, info_flags, _, local = struct.unpack_from("<5I", data, at)
        if info_flags & 0x1:
            target = data[at + local:data.index(b"\0", at + local)].decode("latin-1")
        at += size
    strings = []
    for bit in (0x4, 0x8, 0x10, 0x20, 0x40):  # name, relative path, folder, arguments, icon
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            unicode = flags & 0x80
            length = count * (2 if unicode else 1)
            raw = data[at + 2:at + 2 + length]
            # (Wine counts the terminating NUL in.)
            strings.append(raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0"))
            at += 2 + length
        else:
            strings.append(None)
    return target, strings[2], strings[4]


def tree(root):
    """{path relative to root: file bytes, or None for a folder}."""
    return {path.relative_to(root).as_posix(): None if path.is_dir() else path.read_bytes()
            for path in root.rglob("*")}


class Installer(check_wine.Wine):
    """A fresh prefix with the packages in C:\\packages, installed from there by msiexec."""

    def __init__(self, packages, artefacts):
        super().__init__(artefacts)
        self.packages = packages

    def _install(self, drive):
        folder = drive / "packages"
        folder.mkdir()
        for package in self.packages:
            shutil.copy(package, folder)
        self.package_folder = folder

    def msiexec(self, name, *arguments):
        """msiexec's exit status, its log kept as ARTEFACTS/NAME.log."""
        log = f"C:\\packages\\{name}.log"
        status = self.wine_output("msiexec", *arguments, "/qn", "/l*v", log).returncode
        shutil.copy(self.package_folder / f"{name}.log", self.artefacts / f"{name}.log")
        return status

    def wine_output(self, *command):
        # Not Wine's own output: the services that a command starts keep it open after the
        # command has ended.
        return subprocess.run(["wine", *command], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=check_wine.DEADLINE)

    def entries(self):
        """The uninstall entries, as Wine's "Add/Remove Programs" lists them: {code: name}."""
        listed = self.wine_output("uninstaller", "--list").stdout.decode(errors="replace")
        return dict(line.split("|||", 1) for line in listed.splitlines() if "|||" in line)

    def registry_values(self, key):
        """{name: data} of a key's values, or None where the key is missing."""
        found = self.wine_output("reg", "query", key)
        if found.returncode:
            return None
        values = {}
        for line in found.stdout.decode(errors="replace").splitlines():
            match = re.match(r"\s+(\S.*?)\s{4}(REG_\w+)\s{4}(.*)$", line)
            if match:
                values[match[1]] = match[3].strip()
        return values

    def entry(self, code):
        for root in ("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"):
            values = self.registry_values(f"{root}\\{UNINSTALL}\\{code}")
            if values is not None:
                return values
        return None

    def environment(self, name):
        return self.wine_output("cmd", "/c", f"echo %{name}%").stdout.decode().strip()

    def registry_text(self):
        """The machine's and the user's keys, as reg exports them."""
        text = ""
        for root in ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"):
            self.wine_output("reg", "export", root, "C:\\packages\\registry.reg", "/y")
            export = self.package_folder / "registry.reg"
            text += export.read_bytes().decode("utf-16")
            export.unlink()
        return text

    def files(self):
        """Every path of the drive C:, but the packages' own folder."""
        drive = self.prefix / "drive_c"
        return {path.relative_to(drive).as_posix() for path in drive.rglob("*")
                if not path.relative_to(drive).as_posix().startswith("packages")}


def names_of_the_product(text, codes):
    """The lines of a registry export that name the product."""
    words = [word.lower() for word in ("Quibbet", "Ulmaro", *codes)]
    return [line for line in text.splitlines() if any(word in line.lower() for word in words)]


def check_installed(folder, zip_tree, what):
    if not check(f"{what}: the install folder exists", folder.is_dir(), str(folder)):
        return
    installed = tree(folder)
    differing = sorted(name for name in installed.keys() & zip_tree.keys()
                       if installed[name] != zip_tree[name])
    check(f"{what}: the installed files are the zip's", installed == zip_tree,
          "" if installed == zip_tree else
          f"only installed: {sorted(installed.keys() - zip_tree.keys())[:5]}, "
          f"only in the zip: {sorted(zip_tree.keys() - installed.keys())[:5]}, "
          f"differing: {differing[:5]}")


def check_clean(wine, files_before, registry_before, codes, what):
    new = sorted(wine.files() - files_before)
    # Windows Installer's own folders (its cache of packages and of their icons) are made on
    # the first install and stay, as on Windows; empty.
    left = [path for path in new if not (path.endswith("/Installer")
                                         and not any((wine.prefix / "drive_c" / path).iterdir()))]
    check(f"{what}: no file or shortcut of the product is left", not left, str(left[:8]))
    named = set(names_of_the_product(wine.registry_text(), codes)) - set(
        names_of_the_product(registry_before, codes))
    check(f"{what}: no registry key or value names the product", not named, str(sorted(named)[:8]))


def install_and_play(wine, msi, props, zip_tree):
    code, version = props["ProductCode"], props["ProductVersion"]
    started = time.monotonic()
    status = wine.msiexec("install", "/i", f"C:\\packages\\{msi.name}")
    check("the silent install succeeds", status == 0,
          f"status {status} in {time.monotonic() - started:.1f} s")
    expected = wine.environment("LOCALAPPDATA") + "\\Programs\\Quibbet\\"
    entries = wine.entries()
    check("the uninstall entry is listed", entries.get(code) == "Quibbet", str(entries))
    entry = wine.entry(code) or {}
    for name, value in (("DisplayName", "Quibbet"), ("Publisher", "Ulmaro"),
                        ("DisplayVersion", version), ("InstallLocation", expected)):
        check(f"the entry's {name} is {value}", entry.get(name) == value,
              str(entry.get(name)))
    product = wine.registry_values(
        f"HKEY_CURRENT_USER\\Software\\Microsoft\\Installer\\Products\\{packed(code)}") or {}
    icon = product.get("ProductIcon")
    check("the entry's icon is the program's .ico",
          icon is not None and wine.unix_path(icon).is_file()
          and wine.unix_path(icon).read_bytes() == ICON.read_bytes(), str(icon))

    folder = wine.unix_path(expected)
    check_installed(folder, zip_tree, "installed")

    links = list(wine.prefix.glob("drive_c/users/*/AppData/Roaming/Microsoft/Windows/"
                                  "Start Menu/Programs/Quibbet.lnk"))
    if not check("the Start menu has the shortcut Quibbet", len(links) == 1, str(links)):
        return
    target, working, icon_location = shell_link(links[0])
    check("the shortcut's target is the installed Quibbet.exe",
          target is not None and target.lower() == (expected + "Quibbet.exe").lower(),
          str(target))
    check("the shortcut starts the program in its folder",
          working is not None and working.rstrip("\\").lower() == expected.rstrip("\\").lower(),
          str(working))
    icon_file = icon_location and wine.unix_path(icon_location.split(",")[0])
    check("the shortcut shows the program's .ico",
          bool(icon_file) and icon_file.is_file() and icon_file.read_bytes() == ICON.read_bytes(),
          str(icon_location))
    if target is None or working is None:
        return
    wine.exe, wine.cwd = target, wine.unix_path(working)
    check_wine.play_game(wine)


def upgrade(wine, msi, lower, props, zip_tree, files_before, registry_before, codes):
    code, version = props["ProductCode"], props["ProductVersion"]
    lower_code = properties(lower)["ProductCode"]
    check("the lower version installs", wine.msiexec("lower", "/i",
                                                     f"C:\\packages\\{lower.name}") == 0)
    check("the lower version's entry is listed", lower_code in wine.entries())
    check("the package installs over it",
          wine.msiexec("upgrade", "/i", f"C:\\packages\\{msi.name}") == 0)
    entries = wine.entries()
    check("one entry remains, the package's", entries == {code: "Quibbet"}, str(entries))
    check("its version is the package's",
          (wine.entry(code) or {}).get("DisplayVersion") == version)
    folder = wine.unix_path(wine.environment("LOCALAPPDATA") + "\\Programs\\Quibbet")
    check_installed(folder, zip_tree, "upgraded")

    # Refused at the basic UI level, where Windows Installer shows the package's message in a
    # box of its own (kept as downgrade.png).
    program = wine.start("downgrade-msiexec", ["msiexec", "/i", f"C:\\packages\\{lower.name}",
                                               "/qb", "/l*v", "C:\\packages\\downgrade.log"])
    message = wine.wait_for("Windows Installer's message", lambda: [
        (title, box) for title, box in wine.mapped.values()
        if title and title != "Default IME" and box[2] > 100 and box[3] > 40])
    if message:
        title, box = message[0]
        wine.screenshot("downgrade", box)
        wine.key(box, "Return")
    status = program.wait_exit()
    # 1603, the install failed, as a Unix exit status.
    check("the lower version over it is refused with a message", message and status == 1603 % 256,
          f"{message and message[0][0]!r}, status {status}")
    log = (wine.package_folder / "downgrade.log").read_bytes().decode("latin-1")
    shutil.copy(wine.package_folder / "downgrade.log", wine.artefacts)
    check("on finding the newer version installed",
          f"WIX_DOWNGRADE_DETECTED = {code}" in log)
    check("the package's entry stays alone", wine.entries() == {code: "Quibbet"})
    check_installed(folder, zip_tree, "after the refused downgrade")

    check("the upgraded package uninstalls",
          wine.msiexec("uninstall-upgraded", "/x", code) == 0)
    check_clean(wine, files_before, registry_before, codes + [lower_code, packed(lower_code)],
                "after the upgrade's uninstall")


def main():
    wxs, folder, zip_path, msi, artefacts = (pathlib.Path(arg) for arg in sys.argv[1:6])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    shutil.rmtree(artefacts, ignore_errors=True)
    artefacts.mkdir(parents=True)
    props = properties(msi)
    with zipfile.ZipFile(zip_path) as archive:
        zip_tree = {name.removeprefix("Quibbet/").rstrip("/"):
                    None if name.endswith("/") else archive.read(name)
                    for name in archive.namelist() if name != "Quibbet/"}
    with tempfile.TemporaryDirectory(prefix="quibbet-lower-") as work:
        lower = pathlib.Path(work) / f"Quibbet-{lower_version(props['ProductVersion'])}.msi"
        makemsi.build(wxs, folder, lower, lower_version(props["ProductVersion"]),
                      int(time.time()))
        with Installer([msi, lower], artefacts) as wine:
            code = props["ProductCode"]
            codes = [code, packed(code), packed(props["UpgradeCode"])]
            files_before, registry_before = wine.files(), wine.registry_text()
            install_and_play(wine, msi, props, zip_tree)
            check("the silent uninstall succeeds", wine.msiexec("uninstall", "/x", code) == 0)
            check("the uninstall entry is gone", code not in wine.entries())
            check_clean(wine, files_before, registry_before, codes, "uninstalled")
            upgrade(wine, msi, lower, props, zip_tree, files_before, registry_before, codes)
            home = [path.relative_to(wine.home).as_posix() for path in wine.home.rglob("*")
                    if path.is_file()]
            outside = [path for path in home if not path.startswith(".cache/mesa_shader_cache/")]
            check("nothing is written outside the prefix", not outside, str(outside[:8]))
    if check_wine.failures:
        print(f"{len(check_wine.failures)} checks failed; screenshots and output in {artefacts}")
        sys.exit(1)


if __name__ == "__main__":
    main()
