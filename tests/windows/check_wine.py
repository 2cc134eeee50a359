"""Plays the Windows program folder under Wine, as a Windows user would: on its own X server
(Xvfb, no window manager), in a Wine prefix and a home made for this run and thrown away after
it, with the folder installed as C:\\Program Files\\Quibbet and no other drive. Wine sees the
machine's fonts except every font that has Japanese kana, as on a Windows without a Japanese
font.

Checks, each against the X server's view of Wine's windows:
- the start screen maps at the screen's top-left corner with its caption labels' texts drawn;
- Enter starts a game with the entries the start screen opens with (21, at most 3 a turn): a whole game played with
  keys brings the hand-over message after every third press, beside the game screen and not
  over it, and the explosion at the 21st;
- the explosion window covers the whole screen in red with the sound word drawn, and "終了"
  ends the program with exit status 0;
- the help button hands Index.htm to the program registered for .htm files (a stand-in), and
  with none registered shows the failure message.
It also times the program's start to its start screen mapped, against the benchmark's floor
program (FLOOR, a minimal Qt Widgets program built for Windows), alternating, medians.

Usage: check_wine.py FOLDER ARTEFACTS FLOOR, on an X server of its own of 1024 x 768 pixels with no
window manager (tests/support/xserver.sh -screen 0 1024x768x24 -- check_wine.py ...).
Screenshots and Wine's output go to ARTEFACTS.
Every wait polls until a deadline; every process started here is ended before it returns.
"""

import os
import pathlib
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from texts import TITLE  # noqa: E402

from Xlib import X  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib.protocol import event as xevent  # noqa: E402

DEADLINE = 60.0
SCREEN = (1024, 768)
TWIPS_PER_PIXEL = 15
TIMED_STARTS = int(os.environ.get("QUIBBET_WINE_STARTS", "9"))

# Client areas and controls, in twips, as the screens lay them out.
START_CLIENT = (3750, 2970)
GAME_CLIENT = (2505, 3480)
CMD_ADD = (576, 2592, 1320, 372)
CMD_NEXT = (564, 3048, 1320, 372)
EXPLOSION_COMMAND1 = (996, 1512, 1584, 384)
EXPLOSION_LABEL1 = (144, 2940, 11712, 2004)
CAPTION_BACKGROUND = (255, 192, 192)  # lblETC, the two caption labels
RED = (255, 0, 0)

failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail else ""), flush=True)
    if not ok:
        failures.append(what)
    return ok


def pixels(twips_rect):
    return tuple(round(v / TWIPS_PER_PIXEL) for v in twips_rect)


class Shot:
    """A window's pixels, read back from the X server."""

    def __init__(self, wine, box):
        left, top, width, height = box
        self.data = wine.root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF).data
        self.width, self.height = width, height

    def rgb(self, x, y):
        i = (y * self.width + x) * 4
        blue, green, red = self.data[i], self.data[i + 1], self.data[i + 2]
        return (red, green, blue)

    def region(self, rect):
        left, top, width, height = rect
        return [self.rgb(x, y) for y in range(max(top, 0), min(top + height, self.height))
                for x in range(max(left, 0), min(left + width, self.width))]

    def boxes_of(self, colour):
        """Bounding boxes of the connected areas of exactly this colour, largest first."""
        todo = {(x, y) for y in range(self.height) for x in range(self.width)
                if self.rgb(x, y) == colour}
        boxes = []
        while todo:
            stack = [todo.pop()]
            xs, ys = [], []
            while stack:
                x, y = stack.pop()
                xs.append(x)
                ys.append(y)
                for near in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if near in todo:
                        todo.remove(near)
                        stack.append(near)
            boxes.append((len(xs), (min(xs), min(ys), max(xs) - min(xs) + 1,
                                    max(ys) - min(ys) + 1)))
        return [box for _, box in sorted(boxes, reverse=True)]


def ink_columns(colours, width, is_ink):
    """How many of the region's columns hold at least one ink pixel."""
    rows = [colours[i:i + width] for i in range(0, len(colours), width)]
    return sum(1 for x in range(width) if any(is_ink(row[x]) for row in rows))


class Program:
    """One run of Quibbet.exe under Wine."""

    def __init__(self, wine, command, log, cwd=None):
        self.wine = wine
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            ["wine", *command], cwd=cwd or wine.work, env=wine.env, stdin=subprocess.DEVNULL,
            stdout=log, stderr=subprocess.STDOUT, start_new_session=True)

    def wait_exit(self):
        """The exit status, once the program has ended and its windows have gone; None if it
        did not end in time."""
        try:
            status = self.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.kill()
            return None
        self.wine.wait_for("the ended program's windows to go",
                           lambda: not self.wine.windows_named(TITLE)
                           and not self.wine.windows_named("Form1"))
        return status

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 9)
            self.process.wait()


class Wine:
    """A fresh Wine prefix, with what _install puts in it, and the X connection (to the X
    server of DISPLAY) that follows the windows Wine maps. Use as a context manager."""

    def __init__(self, artefacts):
        self.artefacts = artefacts
        self.mapped = {}  # X window id -> (name, (left, top, width, height)), as mapped now
        self.programs = []
        self.cwd = None  # where the program starts: the run's folder, on no drive of Wine's

    def __enter__(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quibbet-wine-"))
        try:
            self._start_x()
            self._make_prefix()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for program in self.programs:
            program.kill()
        if hasattr(self, "env"):
            subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)
            subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True, timeout=30)
        if hasattr(self, "x"):
            self.x.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def _start_x(self):
        # The X server is the one the caller started for this run (tests/support/xserver.sh).
        self.display_name = os.environ["DISPLAY"]
        self.x = xdisplay.Display(self.display_name)
        # A window may go between its event and a request about it: that is no error here.
        self.x.set_error_handler(lambda error, request: None)
        self.root = self.x.screen().root
        geometry = self.root.get_geometry()
        if (geometry.width, geometry.height) != SCREEN:
            raise RuntimeError(f"the X server's screen is {geometry.width} x {geometry.height}, "
                               f"not {SCREEN[0]} x {SCREEN[1]}")
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()

    def _fonts(self):
        """A fontconfig configuration with every installed font that has no Japanese kana."""
        listed = lambda *pattern: set(subprocess.run(  # noqa: E731
            ["fc-list", *pattern, "--format", "%{file}\n"], capture_output=True, text=True,
            check=True).stdout.split("\n")) - {""}
        japanese = listed(":charset=3042") | listed(":charset=30a2")
        fonts = self.work / "fonts"
        fonts.mkdir()
        for index, path in enumerate(sorted(listed() - japanese)):
            (fonts / f"{index}-{pathlib.Path(path).name}").symlink_to(path)
        config = self.work / "fonts.conf"
        config.write_text(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><dir>{fonts}</dir><cachedir>{self.work / "fontcache"}</cachedir></fontconfig>
""")
        return config

    def _make_prefix(self):
        self.prefix = prefix = self.work / "prefix"
        # A home of the run's own: Wine links the user's Desktop and Documents to it, and what
        # the host's libraries keep for a user lands there, not in this machine's home.
        self.home = self.work / "home"
        self.home.mkdir()
        self.env = dict(os.environ, DISPLAY=self.display_name, WINEPREFIX=str(prefix),
                        WINEDEBUG="-all", FONTCONFIG_FILE=str(self._fonts()),
                        HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / ".config"),
                        XDG_DATA_HOME=str(self.home / ".local" / "share"),
                        XDG_STATE_HOME=str(self.home / ".local" / "state"),
                        XDG_CACHE_HOME=str(self.home / ".cache"),
                        # No installer prompts for Mono and Gecko, and no menu entries or file
                        # associations written into the desktop.
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.run_wine(["wineboot", "--init"], timeout=300)
        # Kept running for the whole run, as a running Windows is: each start is then a start
        # of the program, not of Wine's server.
        subprocess.run(["wineserver", "-p"], env=self.env, check=True)
        self._install(prefix / "drive_c")
        # Only C: (the prefix) remains: nothing of this machine's file system, the cache of the
        # Qt build included, is in reach of the program.
        (prefix / "dosdevices" / "z:").unlink()

    def _install(self, drive):
        """Puts the program on the drive C: (DRIVE) and sets exe to its Windows path."""
        raise NotImplementedError

    def unix_path(self, windows_path):
        """Where a path of the drive C: lies on this machine."""
        drive, _, rest = windows_path.partition(":\\")
        assert drive.upper() == "C", windows_path
        return self.prefix.joinpath("drive_c", *pathlib.PureWindowsPath(rest).parts)

    def run_wine(self, command, timeout=DEADLINE):
        subprocess.run(["wine", *command], env=self.env, check=True, capture_output=True,
                       timeout=timeout)

    def registry(self, *arguments):
        self.run_wine(["reg", *arguments, "/f"])

    def start(self, name, command=None):
        log = open(self.artefacts / f"{name}.log", "wb")
        program = Program(self, command or [self.exe], log, self.cwd)
        log.close()
        self.programs.append(program)
        return program

    # --- windows ------------------------------------------------------------------------

    def _take_events(self, timeout):
        ready, _, _ = select.select([self.x.fileno()], [], [], timeout)
        while self.x.pending_events():
            event = self.x.next_event()
            if event.type == X.MapNotify:
                try:
                    name = event.window.get_wm_name() or ""
                    geometry = event.window.get_geometry()
                except Exception:  # gone again already
                    continue
                self.mapped[event.window.id] = (
                    name, (geometry.x, geometry.y, geometry.width, geometry.height))
            elif event.type == X.ConfigureNotify and event.window.id in self.mapped:
                name = self.mapped[event.window.id][0]
                self.mapped[event.window.id] = (
                    name, (event.x, event.y, event.width, event.height))
            elif event.type in (X.UnmapNotify, X.DestroyNotify):
                self.mapped.pop(event.window.id, None)

    def wait_for(self, what, probe, timeout=DEADLINE):
        """Takes in the X server's events until probe() gives a true value, which it returns;
        None once the deadline has passed."""
        end = time.monotonic() + timeout
        while True:
            value = probe()
            if value:
                return value
            left = end - time.monotonic()
            if left <= 0:
                check(f"in time: {what}", False, f"nothing after {timeout:.0f} s")
                return None
            self._take_events(min(left, 0.05))

    def windows_named(self, name, size=None):
        return [(window, box) for window, (title, box) in self.mapped.items()
                if title == name and (size is None or box[2:] == size)]

    def window_appears(self, what, name, size=None, besides=()):
        """Waits for a newly mapped window of that name (and client size), other than those
        given; returns (X window, box)."""
        found = self.wait_for(what, lambda: [w for w in self.windows_named(name, size)
                                             if w[0] not in besides])
        if not found:
            return None, None
        window_id, box = found[0]
        return self.x.create_resource_object("window", window_id), box

    def window_gone(self, what, window):
        return self.wait_for(what, lambda: window.id not in self.mapped) is not None

    def key(self, box, *keys):
        """Keys typed into the window at box. With no window manager the keyboard follows the
        pointer, as it does for a user who moves the mouse over a window."""
        left, top, width, height = box
        subprocess.run(["xdotool", "mousemove", str(left + width // 2), str(top + height // 2),
                        "key", "--delay", "40", *keys], env=self.env, check=True)

    def click(self, left, top):
        subprocess.run(["xdotool", "mousemove", str(left), str(top), "click", "1"],
                       env=self.env, check=True)

    def close(self, window):
        """What a title bar's close button does: the window manager's request to close."""
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        message = xevent.ClientMessage(window=window, client_type=protocols,
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(message)
        self.x.flush()

    def screenshot(self, name, box):
        """Keeps the screen once the window at box has been painted (a window Wine has just
        mapped is one colour until the program paints it)."""
        self.wait_for(f"the window of {name}.png painted",
                      lambda: len(set(Shot(self, box).region((0, 0, *box[2:])))) > 1)
        subprocess.run(["import", "-window", "root", str(self.artefacts / f"{name}.png")],
                       env=self.env, check=True)


class ProgramFolder(Wine):
    """The program folder copied as C:\\Program Files\\Quibbet, with the floor beside it."""

    def __init__(self, folder, artefacts, floor):
        super().__init__(artefacts)
        self.folder = folder.resolve()
        self.floor = floor.resolve()

    def _install(self, drive):
        self.installed = drive / "Program Files" / "Quibbet"
        shutil.copytree(self.folder, self.installed)
        self.exe = "C:\\Program Files\\Quibbet\\Quibbet.exe"
        # The floor uses the program's Qt: it is timed from the same folder.
        shutil.copy(self.floor, self.installed / "floor.exe")
        self.floor_exe = "C:\\Program Files\\Quibbet\\floor.exe"


# --- the checks -----------------------------------------------------------------------------

def start_screen(wine, name):
    """Starts the program and waits for its start screen; (program, window, seconds to map)."""
    program = wine.start(name)
    window, box = wine.window_appears("the start screen", TITLE, pixels(START_CLIENT))
    return program, window, box, time.monotonic() - program.started


def caption_labels_drawn(wine, box):
    def painted():
        shot = Shot(wine, box)
        return shot, shot.boxes_of(CAPTION_BACKGROUND)[:2]
    shot, labels = wine.wait_for("the two caption labels painted",
                                 lambda: (lambda found: found if len(found[1]) == 2 else None)(
                                     painted())) or (None, [])
    for label in sorted(labels, key=lambda b: b[1]):
        # A text drawn with no font for it leaves the label a blank box of its colour.
        colours = shot.region(label)
        dark = lambda rgb: max(rgb) < 128  # noqa: E731
        ink = sum(1 for rgb in colours if dark(rgb))
        spread = ink_columns(colours, label[2], dark)
        check(f"the caption label at {label[:2]} shows its text",
              ink >= len(colours) // 20 and spread >= label[2] // 2,
              f"{ink} of {len(colours)} pixels ink, in {spread} of {label[2]} columns")


def play_game(wine):
    program, start, box, _ = start_screen(wine, "game")
    if start is None:
        return
    # With no window manager Wine draws no frame but keeps its room above the client area: a
    # title bar whose height follows the caption font.
    left, top = box[:2]
    check("the start screen maps at the screen's top-left corner",
          abs(left) <= 4 and 0 <= top <= 64, f"client area at ({left}, {top})")
    caption_labels_drawn(wine, box)
    wine.screenshot("start", box)

    wine.key(box, "Return")
    game, game_box = wine.window_appears("the game screen", TITLE, pixels(GAME_CLIENT))
    if game is None or not check("Enter closes the start screen",
                                 wine.window_gone("the start screen to go", start)):
        return
    wine.screenshot("game", game_box)
    # The entries the start screen opens with: the bomb number 21, at most 3 presses a turn. Every third press
    # hands over with a message box, until the 21st reaches the bomb number.
    for press in range(1, 21):
        wine.key(game_box, "Return")
        if press % 3 == 0:
            message, message_box = wine.window_appears(
                f"the hand-over message after press {press}", TITLE, besides=(game.id,))
            if message is None:
                return
            # Beside the game screen, not over the count and the bomb number.
            apart = max(message_box[0] - (game_box[0] + game_box[2]),
                        game_box[0] - (message_box[0] + message_box[2]),
                        message_box[1] - (game_box[1] + game_box[3]),
                        game_box[1] - (message_box[1] + message_box[3]))
            check(f"the hand-over message after press {press} leaves the game screen in sight",
                  apart >= 0, f"message at {message_box}, game screen at {game_box}")
            if press == 3:
                wine.screenshot("handover", message_box)
            wine.key(message_box, "Return")
            if not wine.window_gone("the hand-over message to close", message):
                return
    # Tab moves the focus from "＋" to "次の人へ", which redraws that button: once it has, the
    # presses before it have been handled, and the 20th must not have exploded.
    next_button = tuple(a + b for a, b in zip(pixels(CMD_NEXT), (*game_box[:2], 0, 0)))
    before = Shot(wine, next_button).data
    wine.key(game_box, "Tab")
    wine.wait_for("the focus to reach 次の人へ", lambda: Shot(wine, next_button).data != before)
    check("20 presses do not reach the bomb number",
          not wine.windows_named("Form1") and len(wine.windows_named(TITLE)) == 1)
    add_button = tuple(a + b for a, b in zip(pixels(CMD_ADD), (*game_box[:2], 0, 0)))
    before = Shot(wine, add_button).data
    wine.key(game_box, "shift+Tab")
    wine.wait_for("the focus to return to ＋", lambda: Shot(wine, add_button).data != before)
    wine.key(game_box, "Return")
    explosion, explosion_box = wine.window_appears("the explosion screen after press 21",
                                                   "Form1")
    if explosion is None:
        return
    check("the explosion window covers the whole screen", explosion_box == (0, 0, *SCREEN),
          str(explosion_box))
    wine.screenshot("explosion", explosion_box)
    shot = Shot(wine, explosion_box)
    colours = shot.region((0, 0, *SCREEN))
    red = sum(1 for rgb in colours if rgb == RED)
    check("the explosion window is red", red >= len(colours) * 3 // 4,
          f"{red * 100 // len(colours)} % of the screen")
    word = pixels(EXPLOSION_LABEL1)
    drawn = sum(1 for rgb in shot.region(word) if rgb != RED)
    check("the sound word is drawn", drawn >= word[2] * word[3] // 20,
          f"{drawn} pixels of its box are not red")

    left, top, width, height = pixels(EXPLOSION_COMMAND1)
    wine.click(left + width // 2, top + height // 2)
    status = program.wait_exit()
    check("終了 ends the program with exit status 0", status == 0, f"status {status}")


def help_button(wine, opener, opened):
    # The stand-in, registered as Windows registers a browser: the .htm type, whose open
    # command (winebrowser) hands the page to the browser named in Wine's settings.
    wine.registry("add", "HKLM\\Software\\Classes\\.htm", "/ve", "/d", "htmlfile")
    wine.registry("add", "HKCU\\Software\\Wine\\WineBrowser", "/v", "Browsers", "/d",
                  str(opener))
    program, start, box, _ = start_screen(wine, "help")
    if start is None:
        return
    wine.key(box, "Tab", "Tab", "Tab", "space")  # from the bomb number's box to ヘルプ
    got = wine.wait_for("the stand-in to receive the page", lambda: opened.is_file()
                        and opened.read_text().strip())
    if got:
        path = urllib.parse.unquote(urllib.parse.urlsplit(got).path)
        check("the help button hands Index.htm to the registered opener",
              os.path.realpath(path) == os.path.realpath(wine.installed / "Index.htm"), got)
    check("no failure message with an opener", len(wine.windows_named(TITLE)) == 1)
    wine.close(start)
    status = program.wait_exit()
    check("closing the start screen ends the program with exit status 0", status == 0,
          f"status {status}")

    opened.unlink(missing_ok=True)
    wine.registry("delete", "HKLM\\Software\\Classes\\.htm")
    program, start, box, _ = start_screen(wine, "help-none")
    if start is None:
        return
    wine.key(box, "Tab", "Tab", "Tab", "space")
    message, message_box = wine.window_appears("the failure message with no opener", TITLE,
                                     besides=(start.id,))
    if message is None:
        return
    wine.screenshot("help-failure", message_box)
    check("nothing was opened", not opened.exists())
    wine.key(message_box, "Return")
    check("OK closes the failure message", wine.window_gone("the message to close", message))
    check("the start screen stays", start.id in wine.mapped)
    wine.close(start)
    status = program.wait_exit()
    check("the program then ends with exit status 0", status == 0, f"status {status}")


def start_up_times(wine):
    """Start to first window mapped, Quibbet.exe and the floor in turn."""
    times = {"Quibbet.exe": [], "floor": []}
    for run in range(TIMED_STARTS):
        # The floor's "start" shows the start screen's window (and is ignored by a floor that
        # shows only that).
        for name, command, title in (("Quibbet.exe", [wine.exe], TITLE),
                                     ("floor", [wine.floor_exe, "start"], "Floor")):
            program = wine.start(f"start-{name}-{run}", command)
            window, _ = wine.window_appears(f"the window of {name}", title,
                                            pixels(START_CLIENT))
            if window is None:
                return
            times[name].append((time.monotonic() - program.started) * 1000)
            wine.close(window)
            check(f"{name} ends when its window is closed", program.wait_exit() == 0)
    medians = {name: statistics.median(found) for name, found in times.items()}
    for name, found in times.items():
        print(f"start of {name} to its window mapped: median {medians[name]:.0f} ms "
              f"({', '.join(f'{t:.0f}' for t in found)})")
    print(f"Quibbet.exe / floor: {medians['Quibbet.exe'] / medians['floor']:.2f} "
          f"(medians of {TIMED_STARTS} alternating starts each)")


def main():
    folder, artefacts, floor = (pathlib.Path(arg) for arg in sys.argv[1:4])
    # Stopped from outside, it still ends what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    shutil.rmtree(artefacts, ignore_errors=True)
    artefacts.mkdir(parents=True)
    with ProgramFolder(folder, artefacts, floor) as wine:
        opened = wine.work / "opened"
        opener = wine.work / "opener"
        opener.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$1\" > '{opened}'\n")
        opener.chmod(0o755)
        play_game(wine)
        help_button(wine, opener, opened)
        start_up_times(wine)
    if failures:
        print(f"{len(failures)} checks failed; screenshots and output in {artefacts}")
        sys.exit(1)


if __name__ == "__main__":
    main()
