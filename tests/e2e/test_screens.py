"""A screenshot of each screen at the scales of 1 and 2, kept with the artefacts (screens/),
and each screen's window at the scale of 2 twice its size at 1. The layout's sizes themselves are
the screens' own tests' (tests/start, tests/game)."""

import pyatspi

from harness import (Case, find, keep_screen, outer_geometry, press, screen_size, wait_for,
                     x_geometry)


class Screens(Case):
    def test_each_screen_at_1x_and_2x(self):
        at_1x = {}

        def check_size(name, window, scale):
            size = x_geometry(window)[2:]
            if scale == 1:
                at_1x[name] = size
            else:
                self.assertEqual(size, tuple(n * scale for n in at_1x[name]), name)

        for scale in (1, 2):
            with self.subTest(scale=scale):
                program = self.start({"QT_SCALE_FACTOR": str(scale)})
                start = self.start_screen(program)
                window = self.window_of(program, "the start screen", start, scale)
                check_size("start", window, scale)
                keep_screen(f"start-{scale}x", crop=outer_geometry(window))

                game = self.begin_game(program, "2", "3")
                wait_for("the start screen to go", lambda: program.windows() == [game])
                window = self.window_of(program, "the game screen", game, scale)
                check_size("game", window, scale)
                keep_screen(f"game-{scale}x", crop=outer_geometry(window))

                add = find(game, pyatspi.ROLE_PUSH_BUTTON, "＋")
                press(add)
                wait_for("the count 01", lambda: self.count(game).name == "01")
                press(add)
                bomb = self.explosion_screen(program)
                window = self.window_of(program, "the explosion screen", bomb, scale)
                self.assertEqual(x_geometry(window), (0, 0) + screen_size())
                keep_screen(f"explosion-{scale}x")
                press(find(bomb, pyatspi.ROLE_PUSH_BUTTON, "終了"))
                self.assertEqual(program.wait_exit(), 0)
