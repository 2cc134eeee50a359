"""What the real-window cases share: the program as a user starts it, its accessibility tree,
the X server's view of its windows, and keyboard and pointer input through the X server.

Every wait polls for a state until a deadline; nothing sleeps for a fixed time.
"""

import contextlib
import ctypes
import ctypes.util
import functools
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import sys
import unittest

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from texts import NAME, TITLE, VERSION_LABEL  # noqa: E402,F401
from deadlines import within  # noqa: E402,F401

PROGRAM = os.environ["QUIBBET_PROGRAM"]
ARTEFACTS = os.environ["QUIBBET_ARTEFACTS"]
WORK = os.environ["QUIBBET_WORK"]
BARE_DISPLAY = os.environ["QUIBBET_BARE_DISPLAY"]
ICEWM_DISPLAY = os.environ["QUIBBET_ICEWM_DISPLAY"]
XORG_DISPLAY = os.environ["QUIBBET_XORG_DISPLAY"]
WAYLAND_DISPLAY = os.environ["QUIBBET_WAYLAND_DISPLAY"]
# Where the screenshots of the screens are kept, pass or fail.
SCREENS = os.path.join(ARTEFACTS, "screens")
# A deadline an idle machine meets with room to spare; every wait takes within() of its own.
DEADLINE = 20.0

WINDOW_ROLES = {pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW, pyatspi.ROLE_FILLER,
                pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT}
DIALOG_ROLES = {pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT}


def pump():
    """Lets libatspi take in the events and cache updates that arrived meanwhile."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, timeout=DEADLINE):
    """Polls probe() until it gives a true value, which it returns; fails after timeout s (on an
    idle machine: see within()). A probe that raises (an accessible that has just gone, say)
    counts as not there yet."""
    timeout = within(timeout)
    end = time.monotonic() + timeout
    last = None
    while True:
        pump()
        try:
            value = probe()
            if value:
                return value
            last = value
        except (GLib.Error, RuntimeError, LookupError, subprocess.CalledProcessError) as error:
            last = error
        if time.monotonic() > end:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what} "
                                 f"(last seen: {last!r})")
        time.sleep(0.05)


# --- the accessibility tree -------------------------------------------------------------

def children(accessible):
    return [child for child in accessible if child is not None]


def descendants(accessible):
    found = []
    for child in children(accessible):
        found.append(child)
        found.extend(descendants(child))
    return found


def find_all(accessible, role=None, name=None):
    return [a for a in descendants(accessible)
            if (role is None or a.getRole() == role) and (name is None or a.name == name)]


def find(accessible, role, name=None):
    matches = find_all(accessible, role, name)
    if len(matches) != 1:
        raise LookupError(f"{len(matches)} {pyatspi.Role(role)!s} named {name!r}")
    return matches[0]


def text_of(accessible):
    """What a screen reader reads as the content: the text, or the name if there is none."""
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return accessible.name
    return text.getText(0, -1)


def has_state(accessible, state):
    return accessible.getState().contains(state)


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def press(button):
    """The accessible "Press" action, as an automation tool or a screen reader uses it."""
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def set_text(box, text):
    box.queryEditableText().setTextContents(text)


class Announcements:
    """The windows that the program announces as activated ("window:activate"), as a screen
    reader hears of them: (role, name) in order. Use as a context manager."""

    def __init__(self):
        self.heard = []

    def _hear(self, event):
        try:
            self.heard.append((event.source.getRole(), event.source.name))
        except GLib.Error:
            self.heard.append((None, None))

    def __enter__(self):
        pyatspi.Registry.registerEventListener(self._hear, "window:activate")
        return self

    def __exit__(self, *exc):
        pyatspi.Registry.deregisterEventListener(self._hear, "window:activate")

    def wait(self, what, role_and_name):
        return wait_for(what, lambda: role_and_name in self.heard)


# --- the X server -------------------------------------------------------------------------

def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def keyboard_map():
    """The X server's keyboard map as xkbcomp writes it out: key codes, types, symbols and
    their actions."""
    return run("xkbcomp", "-w0", os.environ["DISPLAY"], "-")


def screen_size():
    info = run("xwininfo", "-root")
    return (int(re.search(r"Width: (\d+)", info).group(1)),
            int(re.search(r"Height: (\d+)", info).group(1)))


def x_geometry(window):
    """The client area of an X window: left, top (on the screen), width, height."""
    info = run("xwininfo", "-id", str(window))
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))  # noqa: E731
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
            field("Width"), field("Height"))


def x_mapped(window):
    return "IsViewable" in run("xwininfo", "-id", str(window))


def frame_extents(window):
    """Left, right, top and bottom of the frame the window manager drew, or None."""
    found = re.search(r"= (\d+), (\d+), (\d+), (\d+)",
                      run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS"))
    return tuple(int(n) for n in found.groups()) if found else None


def transient_for(window):
    """The window that WM_TRANSIENT_FOR names, or None."""
    found = re.search(r"window id # (0x[0-9a-f]+)",
                      run("xprop", "-id", str(window), "WM_TRANSIENT_FOR"))
    return int(found.group(1), 16) if found else None


def outer_geometry(window):
    """The window with the frame the window manager drew around it: left, top, width, height."""
    left, top, width, height = x_geometry(window)
    frame = frame_extents(window) or (0, 0, 0, 0)
    return (left - frame[0], top - frame[2], width + frame[0] + frame[1],
            height + frame[2] + frame[3])


def centre_inside(inner, outer):
    x, y = inner[0] + inner[2] / 2, inner[1] + inner[3] / 2
    return outer[0] <= x < outer[0] + outer[2] and outer[1] <= y < outer[1] + outer[3]


def x_windows_of(pid):
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                            "--name", ""],
                           capture_output=True, text=True).stdout
    return [int(w) for w in found.split()]


def x_window_for(program, accessible, scale=1):
    """The program's mapped X window whose client area is where the accessible window is (the
    accessibility tree gives places in pixels of the program's scale)."""
    place = tuple(n * scale for n in extents(accessible))
    for window in x_windows_of(program.process.pid):
        geometry = x_geometry(window)
        # A place in scaled pixels is rounded: it may lie up to a scale off.
        if geometry[2:] == place[2:] and all(abs(a - b) < scale or a == b
                                             for a, b in zip(geometry[:2], place[:2])):
            return window
    raise LookupError(f"no X window at {place}")


def focused_x_window():
    return int(run("xdotool", "getwindowfocus").strip())


def active_x_window():
    """The window that the window manager takes as the active one (_NET_ACTIVE_WINDOW), or
    None."""
    found = re.search(r"window id # (0x[0-9a-f]+)", run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
    return int(found.group(1), 16) if found else None


def key(*keys):
    """Keys pressed on the real keyboard (XTest), into whichever window has the focus."""
    run("xdotool", "key", "--clearmodifiers", *keys)


def type_text(text):
    run("xdotool", "type", "--clearmodifiers", "--delay", "30", text)


def click(accessible):
    """A real left click in the middle of a control."""
    x, y, w, h = extents(accessible)
    run("xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1")


def keep_screen(name, window="root", crop=None):
    """Keeps a screenshot of the X window (the whole screen by default), or of the rectangle
    crop (left, top, width, height) of it, as SCREENS/name.png."""
    os.makedirs(SCREENS, exist_ok=True)
    path = os.path.join(SCREENS, name + ".png")
    region = ["-crop", "{2}x{3}+{0}+{1}".format(*crop), "+repage"] if crop else []
    run("import", "-window", str(window), *region, path)
    return path


def wayland_screenshot(name):
    """The whole Wayland output, through weston's screenshot interface, kept as
    SCREENS/name.png."""
    os.makedirs(SCREENS, exist_ok=True)
    path = os.path.join(SCREENS, name + ".png")
    with tempfile.TemporaryDirectory(dir=WORK) as folder:
        subprocess.run(["weston-screenshooter"], check=True, capture_output=True, cwd=folder,
                       timeout=within(DEADLINE),
                       env=dict(os.environ, WAYLAND_DISPLAY=WAYLAND_DISPLAY))
        shot = [name for name in os.listdir(folder) if name.endswith(".png")]
        if len(shot) != 1:
            raise AssertionError(f"weston-screenshooter wrote {shot}")
        shutil.move(os.path.join(folder, shot[0]), path)
    return path


def wayland_object(interface, number=r"\d+"):
    """A regular expression for an object of the interface as a Wayland protocol dump writes
    it: xdg_toplevel@15 before libwayland 1.22 and in weston's own dump, xdg_toplevel#15 in
    libwayland's from 1.22 on. Its one group is the number, which the regular expression
    number matches (any by default)."""
    return re.escape(interface) + r"[@#](" + number + r")(?!\d)"


def grab_pixels(window):
    """The window's picture as raw RGB bytes, read from the X server."""
    return subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout


class _Composite:
    """Keeps every window's picture in an off-screen pixmap, so that a window covered by
    another can still be read. The redirection lasts as long as this connection."""

    def __init__(self):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        composite = ctypes.CDLL(ctypes.util.find_library("Xcomposite"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        composite.XCompositeRedirectSubwindows.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                           ctypes.c_int]
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")
        automatic = 0
        composite.XCompositeRedirectSubwindows(self.display, x11.XDefaultRootWindow(self.display),
                                               automatic)
        x11.XSync(self.display, 0)
        self._x11 = x11


_composite = None


def keep_covered_windows_readable():
    global _composite
    if _composite is None:
        _composite = _Composite()


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    # Xlib's XEvent is 24 longs whatever the kind.
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _send_client_message(window, message_type, data, to_root):
    """Sends a 32-bit client message about the window: to the root window for the window
    manager, or to the window itself for its program."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        event = _XEvent()
        client_message = 33
        event.xclient.type = client_message
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, message_type.encode(), 0)
        event.xclient.format = 32
        for i, value in enumerate(data):
            event.xclient.data[i] = (x11.XInternAtom(display, value.encode(), 0)
                                     if isinstance(value, str) else value)
        substructure_notify_and_redirect = (1 << 19) | (1 << 20)
        target = x11.XDefaultRootWindow(display) if to_root else window
        x11.XSendEvent(display, target, 0, substructure_notify_and_redirect if to_root else 0,
                       ctypes.byref(event))
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


class Unmaps:
    """Counts the times the X window is unmapped from now on. Each is an event that the X
    server queues for this connection as it happens, so that none is missed however late it is
    read, even when the window is mapped again at once. Close when done."""

    def __init__(self, window):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11 = x11
        self._display = x11.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("cannot open the X display")
        structure_notify = 1 << 17
        x11.XSelectInput(self._display, window, structure_notify)
        # Once the server has the selection, every unmap after this is reported.
        x11.XSync(self._display, 0)
        self._count = 0

    def count(self):
        unmap_notify = 18
        event = _XEvent()
        while self._x11.XPending(self._display):
            self._x11.XNextEvent(self._display, ctypes.byref(event))
            if event.xclient.type == unmap_notify:
                self._count += 1
        return self._count

    def close(self):
        self._x11.XCloseDisplay(self._display)


def ask_window_manager_to_close(window):
    """_NET_CLOSE_WINDOW: what a taskbar or pager asks of the window manager."""
    _send_client_message(window, "_NET_CLOSE_WINDOW", [0, 2], to_root=True)


def ask_to_close(window):
    """WM_DELETE_WINDOW, sent to the window's program as the window manager sends it on
    another's behalf (a session that is ending, say), with no window manager in between."""
    _send_client_message(window, "WM_PROTOCOLS", ["WM_DELETE_WINDOW", 0], to_root=False)


# --- the program --------------------------------------------------------------------------

def _no_desktop():
    """A desktop that xdg-open recognises as none, with no handler or browser of its own:
    the help cases choose the browser through BROWSER."""
    env = {}
    for name in ("XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"):
        env[name] = os.path.join(WORK, "desktop", name.lower())
        os.makedirs(env[name], exist_ok=True)
    env["MAILCAPS"] = os.path.join(WORK, "desktop", "mailcap")
    open(env["MAILCAPS"], "a").close()
    return env


def threads_of(pid):
    """What each thread of a process is doing, as the kernel says: its name, its state and
    what it waits in."""
    found = []
    try:
        threads = sorted(os.listdir(f"/proc/{pid}/task"), key=int)
    except OSError:
        return "none left"
    for thread in threads:
        folder = f"/proc/{pid}/task/{thread}"
        try:
            with open(folder + "/comm") as comm, open(folder + "/stat") as stat, \
                    open(folder + "/wchan") as wchan:
                state = stat.read().rsplit(")", 1)[1].split()[0]
                found.append(f"{comm.read().strip()} {state} {wchan.read().strip() or '-'}")
        except OSError:
            continue
    return ", ".join(found)


def end_process(process, grace=5):
    """Asks a process to end, and kills it if it has not within grace seconds (on an idle
    machine)."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(within(grace))
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Program:
    """The built program, started as a user starts it, with its log in the artefacts. Unless
    accessible is false, waits for it to show in the accessibility tree."""

    def __init__(self, name, extra_env=None, executable=PROGRAM, accessible=True):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1")
        env.update(_no_desktop())
        env.update(extra_env or {})
        # A variable given as None is not set at all.
        env = {variable: value for variable, value in env.items() if value is not None}
        self.log_path = os.path.join(ARTEFACTS, name + ".log")
        self._log = open(self.log_path, "w")
        self.process = subprocess.Popen([executable], env=env, stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=subprocess.STDOUT,
                                        cwd=WORK)
        self.app = (wait_for("the program in the accessibility tree", self._find_app)
                    if accessible else None)

    def _find_app(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the program ended early with status {self.process.returncode}")
        for app in children(pyatspi.Registry.getDesktop(0)):
            if app.get_process_id() == self.process.pid:
                return app
        return None

    def windows(self):
        """The program's top-level windows that are on the screen."""
        return [w for w in children(self.app)
                if w.getRole() in WINDOW_ROLES and has_state(w, pyatspi.STATE_SHOWING)]

    def window_holding(self, role, name):
        """The one window on the screen with a control of that role and name."""
        found = [w for w in self.windows() if find_all(w, role, name)]
        return found[0] if len(found) == 1 else None

    def dialogs(self):
        return [w for w in self.windows() if w.getRole() in DIALOG_ROLES]

    def wait_dialog(self, what):
        return wait_for(what, lambda: self.dialogs()[0] if len(self.dialogs()) == 1 else None)

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=DEADLINE):
        timeout = within(timeout)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout:.0f} s; its threads: "
                                 f"{threads_of(self.process.pid)}") from None

    def end(self):
        end_process(self.process)
        self._log.close()


class ScreenReader:
    """Debian's Orca on the session's accessibility bus, with a settings folder of its own and
    no speech server: what it would say is read from its debug log, one utterance a line. Its
    own words are English (the C locale); key presses are not echoed, so that what follows a key
    is what the program made it say. Use as a context manager, or through
    Case.start_screen_reader; the log is kept in the artefacts as name.orca.log when keep is
    set."""

    # Orca reads the X server's keyboard map with xkbcomp as it starts and uploads it again
    # with xkbcomp as it ends. The server compiled its own map from its rules at start-up; the
    # map uploaded from outside lacks the key types' entries that lead modifiers to the first
    # level and preserve none. Debian unstable's keyboard data gives the function keys' type
    # two such entries, Alt's and then Control's, which preserves Control; with Alt's gone,
    # xdotool, which takes a level's modifiers from the type's first entry for that level,
    # presses Control with each function key, so that "alt+F4" reaches the server as a switch
    # to console 4 and the window manager never sees it. The map is put back as the server
    # built it.

    # The utterance, then maybe the voice's name and the voice's settings.
    SAID = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?: ?[{\[].*)?$")
    # The line that begins Orca's handling of a key press, as each of its releases logs it.
    PRESSED = re.compile(r"vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT\b")

    def __init__(self, name):
        self.log_path = os.path.join(ARTEFACTS, name + ".orca.log")
        self.keep = False
        self._folder = tempfile.mkdtemp(dir=WORK, prefix="orca-")
        self._debug = os.path.join(self._folder, "debug.log")
        self._heard = 0
        self.process = None

    def __enter__(self):
        # A factory that does not exist, and no others to fall back on: Orca starts at once,
        # without waiting for a speech server, and still logs each utterance.
        settings = {"general": {"speechServerFactory": "nospeechserver",
                                "speechFactoryModules": [], "enableKeyEcho": False},
                    "profiles": {"default": {"profile": ["Default", "default"]}},
                    "pronunciations": {}, "keybindings": {}}
        with open(os.path.join(self._folder, "user-settings.conf"), "w") as out:
            json.dump(settings, out)
        # Orca writes its log through a buffer; this customisation, which Orca loads from its
        # settings folder, has each line written as it comes.
        with open(os.path.join(self._folder, "orca-customizations.py"), "w") as out:
            out.write("import orca.debug\n"
                      "if orca.debug.debugFile:\n"
                      "    orca.debug.debugFile.reconfigure(line_buffering=True)\n")
        # Orca will not start beside another Orca of the same user, and kills them all when
        # told to replace them; it finds them with pgrep. Another test run on this machine has
        # an Orca of its own on its own bus: a pgrep that finds none leaves each run's alone.
        shims = os.path.join(self._folder, "bin")
        os.mkdir(shims)
        with open(os.path.join(shims, "pgrep"), "w") as out:
            out.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(shims, "pgrep"), 0o755)
        env = dict(os.environ, LC_ALL="C.UTF-8", LANGUAGE="",
                   PATH=shims + os.pathsep + os.environ.get("PATH", os.defpath))
        self._keymap = keyboard_map()
        self.process = subprocess.Popen(
            ["orca", "-u", self._folder, "--debug-file=" + self._debug],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, cwd=WORK)
        self.wait("Orca to start", lambda said: "Screen reader on." in said)
        return self

    def __exit__(self, *exc):
        if self.process is None:
            return
        end_process(self.process)
        if self.keep and os.path.exists(self._debug):
            shutil.copyfile(self._debug, self.log_path)
        shutil.rmtree(self._folder, ignore_errors=True)
        if keyboard_map() != self._keymap:
            # The server compiles the map again from the rules it was started with, which
            # setxkbmap reads from the root window.
            run("setxkbmap")
        wait_for("the X keyboard map as it was before Orca started",
                 lambda: keyboard_map() == self._keymap)

    def _log(self):
        """Each utterance so far, in order, with the number of key presses that Orca had taken
        in before it; and the number of key presses it has taken in."""
        found, presses = [], 0
        if os.path.exists(self._debug):
            with open(self._debug, encoding="utf-8", errors="replace") as log:
                for line in log:
                    if self.PRESSED.match(line):
                        presses += 1
                    elif said := self.SAID.search(line):
                        found.append((said.group(1), presses))
        return found, presses

    def presses(self):
        """How many key presses it has taken in so far."""
        return self._log()[1]

    def wait(self, what, probe, timeout=DEADLINE, after=None):
        """Waits until probe(what it has said since the last wait) is true; returns those
        utterances, and starts the next wait after them. With after, a number of presses()
        taken before keys were pressed, only what it said once it had taken in the next press
        counts: what it was still saying for earlier keys is passed over."""
        def heard():
            fresh = [(at, utterance) for at, (utterance, presses) in enumerate(self._log()[0])
                     if at >= self._heard and (after is None or presses > after)]
            if probe([utterance for _, utterance in fresh]):
                return fresh
            raise LookupError(f"heard {[utterance for _, utterance in fresh]}")
        fresh = wait_for(what, heard, timeout)
        if fresh:
            self._heard = fresh[-1][0] + 1
        return [utterance for _, utterance in fresh]


def cpu_seconds(pid):
    """The processor time a process has used so far, in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def _keep_evidence(case, shot_name):
    shot = os.path.join(ARTEFACTS, shot_name + ".png")
    subprocess.run(["import", "-window", "root", shot], capture_output=True)
    print(f"\n  screenshot: {shot}", flush=True)
    case.keep_log = True


def _keeping_evidence(method, case_name):
    @functools.wraps(method)
    def wrapper(self, *args, **kwargs):
        try:
            return method(self, *args, **kwargs)
        except unittest.SkipTest:
            raise
        except BaseException:
            _keep_evidence(self, case_name)
            raise
    return wrapper


class Case(unittest.TestCase):
    """A real-window case: start() runs the program, which is ended after the case. On a
    failure the screen is kept as a screenshot and the program's log is kept beside it."""

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        for name, value in list(vars(cls).items()):
            if name.startswith("test") and callable(value):
                setattr(cls, name, _keeping_evidence(value, f"{cls.__name__}.{name}"))

    def setUp(self):
        self.keep_log = False
        self.programs = []
        self.readers = []

    def tearDown(self):
        for program in self.programs:
            program.end()
            if not self.keep_log:
                os.remove(program.log_path)
        for reader in self.readers:
            reader.keep = self.keep_log
            reader.__exit__(None, None, None)
        # The next case starts from a screen with none of this case's windows on it.
        for program in self.programs:
            wait_for("the program's windows to go", lambda: not x_windows_of(program.process.pid))

    @contextlib.contextmanager
    def subTest(self, msg=unittest.case._subtest_msg_sentinel, **params):
        """As unittest's, and a failing sub-case keeps its evidence as a failing case does:
        unittest records the failure inside the sub-case, so the case itself never sees it."""
        with super().subTest(msg, **params):
            try:
                yield
            except unittest.SkipTest:
                raise
            except BaseException:
                rows = "".join(f".{value}" for value in params.values())
                _keep_evidence(self, f"{type(self).__name__}.{self._testMethodName}{rows}")
                raise

    def start(self, extra_env=None, executable=PROGRAM, accessible=True):
        name = self.id().rsplit(".", 2)[-2] + "." + self._testMethodName
        if self.programs:
            name += f".{len(self.programs) + 1}"
        program = Program(name, extra_env, executable, accessible)
        self.programs.append(program)
        return program

    def start_screen_reader(self):
        """Orca, running until the end of the case; start it before the program."""
        reader = ScreenReader(self.id().rsplit(".", 2)[-2] + "." + self._testMethodName)
        self.readers.append(reader)
        return reader.__enter__()

    def window_of(self, program, what, accessible, scale=1):
        """The X window of a screen or box, once it is mapped where the accessible says."""
        return wait_for(what + "'s X window", lambda: x_window_for(program, accessible, scale))

    # Screens, found by a control that only that screen has.
    def start_screen(self, program):
        return wait_for("the start screen",
                        lambda: program.window_holding(pyatspi.ROLE_PUSH_BUTTON, "ゲーム開始"))

    def game_screen(self, program):
        return wait_for("the game screen",
                        lambda: program.window_holding(pyatspi.ROLE_PUSH_BUTTON, "次の人へ"))

    def explosion_screen(self, program):
        return wait_for("the explosion screen",
                        lambda: program.window_holding(pyatspi.ROLE_PUSH_BUTTON, "終了"))

    def wait_label(self, window, text, what):
        return wait_for(what, lambda: find(window, pyatspi.ROLE_LABEL, text))

    def close_box(self, program, box):
        press(find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        wait_for("the message box to close", lambda: not program.dialogs())

    # Whether a window manager runs on the case's X server: the main one has openbox.
    MANAGED = True

    def wait_focus(self, window, what):
        """Waits until the window has the keyboard: the X input focus and, where a window
        manager runs, its active window too. The window manager learns of the focus only after
        the X server has moved it, and acts on the window it takes as active: its Alt+F4 closes
        that one, or none."""
        return wait_for(what, lambda: focused_x_window() == window and (
            not self.MANAGED or active_x_window() == window))

    # Steps of one game.

    def begin_game(self, program, bomb_number, most_presses):
        start = self.start_screen(program)
        self.set_entries(start, bomb_number, most_presses)
        press(find(start, pyatspi.ROLE_PUSH_BUTTON, "ゲーム開始"))
        return self.game_screen(program)

    @staticmethod
    def set_entries(start, bomb_number, most_presses):
        for name, entry in (("ボンバーナンバー", bomb_number), ("最大追加ナンバー", most_presses)):
            box = find(start, pyatspi.ROLE_TEXT, name)
            box.queryEditableText().setTextContents(entry)
            wait_for(f"{entry!r} in {name}", lambda: text_of(box) == entry)

    @staticmethod
    def labels(game):
        """The game screen's labels but its title, top to bottom: the count, the bomb number."""
        found = [label for label in find_all(game, pyatspi.ROLE_LABEL) if label.name not in ("", NAME)]
        return sorted(found, key=lambda label: label.queryComponent().getExtents(
            pyatspi.DESKTOP_COORDS).y)

    def count(self, game):
        return self.labels(game)[0]

    def bomb_number(self, game):
        return self.labels(game)[1]

    def wait_hand_over(self, program):
        box = program.wait_dialog("the hand-over box")
        self.assertIn(box.getRole(), DIALOG_ROLES)
        self.assertEqual(box.name, TITLE)
        self.assertTrue(find_all(box, pyatspi.ROLE_LABEL, "次の人に交代して下さい。"))
        self.assertEqual(len(program.dialogs()), 1)
        return box


class OtherXCase(Case):
    """A case on another X server than the main one, the one that DISPLAY names. WINDOW_MANAGER,
    when given, is the command of a window manager that runs there for the case."""

    DISPLAY = None
    WINDOW_MANAGER = None

    @property
    def MANAGED(self):
        return bool(self.WINDOW_MANAGER)

    def setUp(self):
        # Put back after the case however it went: unittest runs the clean-ups even when setUp
        # fails, and tearDown then not at all. The cases after it would otherwise run on this
        # server, without the main one's window manager and its X resources.
        self.addCleanup(os.environ.__setitem__, "DISPLAY", os.environ["DISPLAY"])
        os.environ["DISPLAY"] = self.DISPLAY
        self.window_manager = None
        super().setUp()
        if self.WINDOW_MANAGER:
            # The root keeps the check of a window manager that has gone.
            run("xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK")
            name = self.id().rsplit(".", 2)[-2] + "." + self._testMethodName
            log = open(os.path.join(ARTEFACTS, name + ".window-manager.log"), "w")
            # Its output is kept when the case fails, or the window manager did not start.
            started = []
            self.addCleanup(lambda: started and not self.keep_log and os.remove(log.name))
            self.addCleanup(log.close)
            self.window_manager = subprocess.Popen(
                self.WINDOW_MANAGER, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, cwd=WORK)
            # Ended after tearDown, or when setUp fails, so that the next case's starts alone.
            self.addCleanup(end_process, self.window_manager)

            def running():
                if self.window_manager.poll() is not None:
                    raise AssertionError("the window manager ended with status "
                                         f"{self.window_manager.returncode} (see {log.name})")
                return "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
            wait_for("the window manager", running)
            started.append(True)


class BareXCase(OtherXCase):
    """A case on the X server that runs no window manager: nothing frames the windows, and
    nothing gives them the keyboard but the program itself."""

    DISPLAY = BARE_DISPLAY


class IceWMCase(OtherXCase):
    """A case on an X server of its own that IceWM manages, with its own keys and taskbar, and a
    settings folder of its own."""

    DISPLAY = ICEWM_DISPLAY
    WINDOW_MANAGER = ["env", "ICEWM_PRIVCFG=" + os.path.join(WORK, "icewm"), "icewm"]


class XorgCase(OtherXCase):
    """A case on Xorg with the dummy driver, whose screen changes its size and its monitors
    when xrandr tells it to (Xvfb's cannot): one monitor, DUMMY0, of 1280 x 1024 when the case
    starts, as again after it."""

    DISPLAY = XORG_DISPLAY
    MODE = "1280x1024"

    def setUp(self):
        super().setUp()
        self.reset_monitors()

    def tearDown(self):
        try:
            if os.environ["DISPLAY"] == self.DISPLAY:
                self.reset_monitors()
        finally:
            super().tearDown()

    @staticmethod
    def reset_monitors():
        run("xrandr", "--output", "DUMMY1", "--off", "--output", "DUMMY0", "--mode",
            XorgCase.MODE, "--pos", "0x0")


class WaylandCase(Case):
    """A case on weston, through Qt's Wayland platform, with the client's side of the Wayland
    protocol written to the program's log (WAYLAND_DEBUG)."""

    def start(self, extra_env=None, executable=PROGRAM, accessible=True):
        env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": WAYLAND_DISPLAY,
               "WAYLAND_DEBUG": "client"}
        env.update(extra_env or {})
        return super().start(env, executable, accessible)
