"""The start and game screens' title bars: a window menu, minimise and close, and neither
resizing nor maximising, in the hints window managers read and in what openbox makes of them."""

import re

from harness import (Case, frame_extents, keep_screen, outer_geometry, run, wait_for,
                     x_geometry)

MOTIF_FUNCTIONS = {"resize": 1 << 1, "move": 1 << 2, "minimise": 1 << 3, "maximise": 1 << 4,
                   "close": 1 << 5}
MOTIF_DECORATIONS = {"border": 1 << 1, "resize handles": 1 << 2, "title": 1 << 3,
                     "menu": 1 << 4, "minimise": 1 << 5, "maximise": 1 << 6}


def motif_hints(window):
    found = re.search(r"= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)",
                      run("xprop", "-id", str(window), "_MOTIF_WM_HINTS"))
    flags, functions, decorations = (int(n, 16) for n in found.groups())
    return flags, functions, decorations


def named(bits, names):
    return {name for name, bit in names.items() if bits & bit}


class TitleBars(Case):
    def check_title_bar(self, program, screen, name):
        window = self.window_of(program, name, screen)
        width, height = x_geometry(window)[2:]

        # Size hints: as small as it is large, the client area's size.
        hints = run("xprop", "-id", str(window), "WM_NORMAL_HINTS")
        self.assertIn(f"program specified minimum size: {width} by {height}", hints)
        self.assertIn(f"program specified maximum size: {width} by {height}", hints)

        # Motif hints: functions and decorations both given, just these.
        flags, functions, decorations = motif_hints(window)
        self.assertEqual(flags, 0b11)
        self.assertEqual(named(functions, MOTIF_FUNCTIONS), {"move", "minimise", "close"})
        self.assertEqual(named(decorations, MOTIF_DECORATIONS),
                         {"border", "title", "menu", "minimise"})

        # What openbox allows from them, and its frame: no resize handle at the bottom.
        allowed = wait_for("openbox's allowed actions", lambda: run(
            "xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS").split("=", 1)[-1])
        for action in ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"):
            self.assertIn(action, allowed)
        for action in ("_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                       "_NET_WM_ACTION_RESIZE"):
            self.assertNotIn(action, allowed)
        left, right, top, bottom = wait_for("openbox's frame", lambda: frame_extents(window))
        self.assertEqual(bottom, left, "a frame of one border all round, without a handle")
        outer = outer_geometry(window)
        keep_screen(f"titlebar-{name}", crop=(outer[0], outer[1], outer[2], top))

    def test_start_and_game_screens(self):
        program = self.start()
        start = self.start_screen(program)
        self.check_title_bar(program, start, "start")
        game = self.begin_game(program, "21", "3")
        self.check_title_bar(program, game, "game")
        self.assertTrue(program.running())
