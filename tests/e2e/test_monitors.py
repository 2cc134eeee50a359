"""Two monitors of different scale on one X screen, as a laptop beside a larger screen shows
them: a 3200 x 1080 Xvfb that xrandr splits into LEFT (1280 x 1080) and RIGHT (1920 x 1080, the
primary one), and QT_SCREEN_SCALE_FACTORS giving each a scale of its own, under openbox and with
no window manager. Each window is laid out for the scale of the monitor it stands on: its X
window is its client area in that monitor's pixels, drawn to its last pixel, when it opens and
after it has moved to the other monitor. The game screen opens on the start screen's monitor,
and the explosion covers its monitor exactly."""

import os
import subprocess

import pyatspi

from harness import (ARTEFACTS, OtherXCase, end_process, find, grab_pixels, keep_screen, press,
                     run, wait_for, x_geometry, x_windows_of)

SCREEN = (3200, 1080)
# Name, place and size in the X server's pixels; RIGHT has the X screen's output, which makes it
# the primary monitor, where the start screen opens.
LEFT = ("LEFT", 0, 0, 1280, 1080)
RIGHT = ("RIGHT", 1280, 0, 1920, 1080)
# The scales of LEFT and RIGHT.
SCALES = ((1, 2), (2, 1))
# Client areas at a scale of 1, and the ground colour in their bottom-right corner, where no
# control lies.
START = ((250, 198), (255, 255, 192))
GAME = ((167, 232), (192, 255, 192))


def start_wide_server():
    """A server of its own for these cases, whose display it returns with the process."""
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-noreset", "-screen", "0",
         "{}x{}x24".format(*SCREEN)], pass_fds=(write,), stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=open(os.path.join(ARTEFACTS, "xvfb-monitors.log"), "w"))
    os.close(write)
    with os.fdopen(read) as answer:
        number = answer.readline().strip()
    if not number:
        end_process(server)
        raise RuntimeError("Xvfb did not start")
    display = ":" + number
    env = dict(os.environ, DISPLAY=display)
    for (name, x, y, width, height), output in ((RIGHT, "screen"), (LEFT, "none")):
        # Millimetres for 96 dots per inch.
        subprocess.run(["xrandr", "--setmonitor", name,
                        f"{width}/{round(width * 25.4 / 96)}x{height}/"
                        f"{round(height * 25.4 / 96)}+{x}+{y}", output],
                       check=True, capture_output=True, env=env)
    return display, server


def on_monitor(geometry, monitor):
    _, x, y, width, height = monitor
    return x <= geometry[0] < x + width and y <= geometry[1] < y + height


class TwoScales:
    """The cases, for a server with a window manager or without."""

    DISPLAY = None
    _server = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.DISPLAY, cls._server = start_wide_server()

    @classmethod
    def tearDownClass(cls):
        end_process(cls._server)
        super().tearDownClass()

    def only_window(self, program, title):
        """The program's one mapped X window of that title."""
        def found():
            named = [w for w in x_windows_of(program.process.pid)
                     if run("xdotool", "getwindowname", str(w)).strip() == title]
            return named[0] if len(named) == 1 else None
        return wait_for(f"one window {title!r}", found)

    def assert_laid_out(self, window, screen, scale, monitor, what):
        """The X window stands on the monitor, its client area at that scale, drawn to its
        bottom-right pixel."""
        (width, height), ground = screen
        size = (width * scale, height * scale)
        wait_for(f"{what} at {size[0]} x {size[1]} on {monitor[0]}",
                 lambda: x_geometry(window)[2:] == size and on_monitor(x_geometry(window),
                                                                       monitor))
        def corner():
            pixels = grab_pixels(window)
            last = 3 * (size[0] * size[1] - 1)
            return tuple(pixels[last:last + 3])
        wait_for(f"{what} drawn to its corner in {ground}", lambda: corner() == ground)

    def test_each_window_at_its_monitors_scale(self):
        for left_scale, right_scale in SCALES:
            with self.subTest(left=left_scale, right=right_scale):
                program = self.start({"QT_SCREEN_SCALE_FACTORS":
                                      f"LEFT={left_scale};RIGHT={right_scale}"})
                self.start_screen(program)
                window = self.only_window(program, "Quibbet 1.1")
                self.assert_laid_out(window, START, right_scale, RIGHT, "the start screen")

                game = self.begin_game(program, "1", "3")
                wait_for("the start screen to go", lambda: program.windows() == [game])
                window = self.only_window(program, "Quibbet 1.1")
                self.assert_laid_out(window, GAME, right_scale, RIGHT, "the game screen")
                keep_screen(f"monitors-{self.NAME}-{left_scale}-{right_scale}-game")

                run("xdotool", "windowmove", str(window), "200", "200")
                self.assert_laid_out(window, GAME, left_scale, LEFT,
                                     "the game screen, moved")
                keep_screen(f"monitors-{self.NAME}-{left_scale}-{right_scale}-moved")

                press(find(game, pyatspi.ROLE_PUSH_BUTTON, "＋"))
                self.explosion_screen(program)
                bomb = self.only_window(program, "Form1")
                wait_for("the explosion over LEFT",
                         lambda: x_geometry(bomb) == tuple(LEFT[1:]))
                press(find(self.explosion_screen(program), pyatspi.ROLE_PUSH_BUTTON, "終了"))
                self.assertEqual(program.wait_exit(), 0)


class TwoScalesUnderOpenbox(TwoScales, OtherXCase):
    NAME = "openbox"
    WINDOW_MANAGER = ["openbox", "--sm-disable"]


class TwoScalesWithoutWindowManager(TwoScales, OtherXCase):
    NAME = "bare"
