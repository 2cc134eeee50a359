"""The explosion window as the players' desktops treat it: a window manager that minimises it
(IceWM's Alt+F9, a pager's or a tool's request) gets it back at once, over the whole screen and
with the keyboard, so that the program still ends the usual ways; and a screen that changes its
size or its monitors under it, with a window manager and without one, has it cover the new
screen."""

import os
import re
import subprocess

from harness import (Case, IceWMCase, Unmaps, XorgCase, end_process, key, run, screen_size,
                     wait_for, x_geometry, x_mapped, x_window_for)
from test_explosion import RED, Exploding, shown_in


class WindowState:
    """Every WM_STATE the window manager gives the window, as xprop hears of them ("Normal",
    "Iconic"), and how often the window was unmapped. xprop reads the property only once it
    has heard that it changed, by when a window that comes back at once may be back: the
    unmap that minimising makes is an event of the X server's, which is not missed. Use as a
    context manager."""

    def __init__(self, window):
        self.window = window
        self.seen = []

    def __enter__(self):
        self._unmaps = Unmaps(self.window)
        self._spy = subprocess.Popen(["xprop", "-spy", "-id", str(self.window), "WM_STATE"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        os.set_blocking(self._spy.stdout.fileno(), False)
        self._heard = b""
        self.wait("the window's state", lambda seen: seen)
        return self

    def __exit__(self, *exc):
        end_process(self._spy)
        self._unmaps.close()

    def _read(self):
        # xprop writes the property each time it changes: take what has come, without waiting
        # for more.
        try:
            self._heard += os.read(self._spy.stdout.fileno(), 65536)
        except BlockingIOError:
            pass
        *lines, self._heard = self._heard.split(b"\n")
        for line in lines:
            if b"window state:" in line:
                self.seen.append(line.split(b":", 1)[1].strip().decode())
        return self.seen

    def minimised(self):
        """Whether the window manager has minimised the window since the start: it made it
        Iconic, which unmaps it."""
        return "Iconic" in self._read() or self._unmaps.count() > 0

    def wait(self, what, probe, timeout=10):
        return wait_for(what, lambda: probe(self._read()), timeout)


def monitors():
    """The X server's monitors: left, top, width, height."""
    return [tuple(int(n) for n in found) for found in re.findall(
        r"(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", run("xrandr", "--listmonitors"))]


def as_place(width, height, x, y):
    return (x, y, width, height)


def red_over(x, y, width, height):
    """The screen shows red there to the last row and column: the top rows, above the button,
    and the bottom row, below the sound word (which a narrow screen cuts off at its right
    edge)."""
    return shown_in(x, y, width, 100) == {RED} and shown_in(x, y + height - 1, width, 1) == {RED}


def alt_f9(window):
    key("alt+F9")


def minimise_request(window):
    """WM_CHANGE_STATE to Iconic, as a taskbar, a pager or xdotool asks it of the window
    manager."""
    run("xdotool", "windowminimize", str(window))


class Minimising(Exploding):
    def comes_back(self, minimise):
        program = self.start()
        _, bomb = self.explode(program)
        window = x_window_for(program, bomb)
        self.wait_focus(window, "the explosion window to get the keyboard")
        whole = (0, 0) + screen_size()
        with WindowState(window) as state:
            minimise(window)
            state.wait("the window manager to minimise the explosion window",
                       lambda seen: state.minimised())
            state.wait("the explosion window to come back",
                       lambda seen: seen[-1] == "Normal" and x_mapped(window))
        wait_for("the explosion window over the whole screen",
                 lambda: x_mapped(window) and x_geometry(window) == whole)
        wait_for("the red over the whole screen", lambda: red_over(*whole))
        self.wait_focus(window, "the explosion window to have the keyboard again")
        key("Escape")
        self.assertEqual(program.wait_exit(), 0)


class MinimisedUnderIceWM(Minimising, IceWMCase):
    def test_alt_f9_gives_the_explosion_window_back(self):
        self.comes_back(alt_f9)

    def test_a_minimise_request_gives_the_explosion_window_back(self):
        self.comes_back(minimise_request)


class MinimisedUnderOpenbox(Minimising, Case):
    def test_a_minimise_request_gives_the_explosion_window_back(self):
        self.comes_back(minimise_request)


class FollowingTheScreen(Exploding):
    # A window manager puts a full-screen window on a monitor of its choice; without one the
    # window stays with the monitor it covered.
    WINDOW_MANAGER_CHOOSES = False

    def follows(self, changes, scale="1"):
        """Runs each (what, xrandr arguments, the monitor the window should cover then) in turn
        with the explosion window showing, at that scale."""
        program = self.start({"QT_SCALE_FACTOR": scale})
        self.explode(program)
        # Found by its caption: at some scales the accessible's place is a fraction off.
        window = int(wait_for("the explosion's X window", lambda: run(
            "xdotool", "search", "--all", "--onlyvisible", "--pid", str(program.process.pid),
            "--name", "^Form1$").split())[0])
        for what, arguments, monitor in changes:
            with self.subTest(what):
                run("xrandr", *arguments)
                wanted = ([as_place(*m) for m in monitors()] if self.WINDOW_MANAGER_CHOOSES
                          else [monitor])
                wait_for(f"the explosion window over one of {wanted}",
                         lambda: x_mapped(window) and x_geometry(window) in wanted, timeout=5)
                place = x_geometry(window)
                wait_for("the red over that monitor", lambda: red_over(*place))
        self.assertTrue(program.running())
        key("Escape")
        self.assertEqual(program.wait_exit(), 0)

    # The scales to follow a new mode at: where the window manager sizes the window, one is
    # enough.
    SCALES = ("1",)

    def test_follows_a_new_mode(self):
        for scale in self.SCALES:
            with self.subTest(scale=scale):
                self.follows([
                    ("a larger mode", ["--output", "DUMMY0", "--mode", "1920x1080"],
                     (0, 0, 1920, 1080)),
                    ("a smaller mode", ["--output", "DUMMY0", "--mode", "1024x768"],
                     (0, 0, 1024, 768)),
                    ("the first mode", ["--output", "DUMMY0", "--mode", "1280x1024"],
                     (0, 0, 1280, 1024)),
                ], scale)

    def test_follows_its_monitor_when_another_comes_and_goes(self):
        run("xrandr", "--addmode", "DUMMY1", "1024x768")
        self.follows([
            ("a monitor to its left",
             ["--output", "DUMMY1", "--mode", "1024x768", "--left-of", "DUMMY0"],
             (1024, 0, 1280, 1024)),
            ("that monitor gone", ["--output", "DUMMY1", "--off"], (0, 0, 1280, 1024)),
        ])


class FollowsTheScreenWithoutWindowManager(FollowingTheScreen, XorgCase):
    # At 1.5 a screen 1024 pixels high is 682.67 device-independent pixels: the window still
    # covers it to the last pixel once the screen is back at that size.
    SCALES = ("1", "1.5")


class FollowsTheScreenUnderOpenbox(FollowingTheScreen, XorgCase):
    WINDOW_MANAGER = ["openbox", "--sm-disable"]
    WINDOW_MANAGER_CHOOSES = True
