"""A desktop that forces the fonts' DPI, as KDE's "force fonts DPI" runs Qt programs: Xft.dpi
120 or 144 in the X resources, with Qt's high-DPI scaling off or its scale rounded to a whole
number. The texts grow with the DPI, and so does the layout: each window's client area is its
twips at the logical DPI, and no control runs into another or past the window's edge."""

import subprocess

import pyatspi

from harness import Case, extents, find_all, keep_screen, outer_geometry, wait_for, x_geometry

# Xft.dpi, how Qt is told to scale, the scale it then takes, and the client areas of the start
# and game screens in the screen's pixels: 3750 x 2970 and 2505 x 3480 twips at the logical DPI
# (the Xft.dpi, or 72 where 1.5 rounds up to a scale of 2), each side rounded to the pixel.
CASES = (
    ("120", "noscaling", {"QT_ENABLE_HIGHDPI_SCALING": "0"}, 1, (313, 248), (209, 290)),
    ("144", "noscaling", {"QT_ENABLE_HIGHDPI_SCALING": "0"}, 1, (375, 297), (251, 348)),
    ("120", "round", {"QT_SCALE_FACTOR_ROUNDING_POLICY": "Round"}, 1, (313, 248), (209, 290)),
    ("144", "round", {"QT_SCALE_FACTOR_ROUNDING_POLICY": "Round"}, 2, (376, 298), (250, 348)),
)


def x_resources(text):
    """Replaces the X server's resources (the RESOURCE_MANAGER property) with text."""
    subprocess.run(["xrdb", "-load", "-nocpp", "-"], input=text, text=True, check=True)


class ForcedFontDpi(Case):
    def setUp(self):
        super().setUp()
        self._resources = subprocess.run(["xrdb", "-query"], check=True, capture_output=True,
                                         text=True).stdout

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            x_resources(self._resources)

    def assert_laid_out(self, window, what):
        """Every control lies inside the window and clear of every other."""
        left, top, width, height = extents(window)
        controls = [c for c in find_all(window)
                    if c.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT,
                                       pyatspi.ROLE_PUSH_BUTTON)]
        boxes = {f"{c.getRoleName()} {c.name!r}": extents(c) for c in controls}
        for name, (x, y, w, h) in boxes.items():
            with self.subTest(screen=what, control=name):
                self.assertTrue(left <= x and x + w <= left + width and top <= y
                                and y + h <= top + height, f"{name} at {(x, y, w, h)} runs past "
                                f"the window at {(left, top, width, height)}")
        names = sorted(boxes)
        for i, a in enumerate(names):
            for b in names[i + 1:]:
                (ax, ay, aw, ah), (bx, by, bw, bh) = boxes[a], boxes[b]
                overlap = ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah
                with self.subTest(screen=what, controls=(a, b)):
                    self.assertFalse(overlap, f"{a} at {boxes[a]} runs into {b} at {boxes[b]}")

    def test_layout_grows_with_the_fonts(self):
        for dpi, mode, env, scale, start_size, game_size in CASES:
            with self.subTest(dpi=dpi, mode=mode):
                x_resources(f"Xft.dpi: {dpi}\n")
                program = self.start(env)
                start = self.start_screen(program)
                window = self.window_of(program, "the start screen", start, scale)
                with self.subTest(screen="start", size=start_size):
                    self.assertEqual(x_geometry(window)[2:], start_size)
                keep_screen(f"start-dpi{dpi}-{mode}", crop=outer_geometry(window))
                self.assert_laid_out(start, "start")

                game = self.begin_game(program, "2", "3")
                wait_for("the start screen to go", lambda: program.windows() == [game])
                window = self.window_of(program, "the game screen", game, scale)
                with self.subTest(screen="game", size=game_size):
                    self.assertEqual(x_geometry(window)[2:], game_size)
                keep_screen(f"game-dpi{dpi}-{mode}", crop=outer_geometry(window))
                # The count and the bomb number lie over the picture, the rest clear of it.
                self.assert_laid_out(game, "game")
                program.end()
