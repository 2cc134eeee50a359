"""The press that reaches the bomb number: the explosion window over the whole screen, the
game window still alive behind it but taking nothing more, and "終了" or any close of the
explosion window ending the program."""

import hashlib
import subprocess
import time

import pyatspi

from harness import (BareXCase, Case, ask_to_close, ask_window_manager_to_close, click, find,
                     find_all, frame_extents, grab_pixels, keep_covered_windows_readable,
                     keep_screen, key, press, run, screen_size, text_of, wait_for, x_geometry,
                     x_mapped, x_window_for)

GAME_BACKGROUND = bytes((192, 255, 192))
RED = bytes((255, 0, 0))
# Long enough for what a press would do to show: a screen reader's press clicks 100 ms later.
SETTLE = 0.5
SCALES = ("1", "1.25", "1.5", "2", "3")


def shown_in(x, y, width=1, height=1):
    """The colours the screen shows in that rectangle, each as RGB bytes."""
    pixels = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                             "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return {pixels[i:i + 3] for i in range(0, len(pixels), 3)}


class Exploding:
    def explode(self, program):
        """Plays 2 with 3 presses a turn to the explosion; gives the two screens."""
        game = self.begin_game(program, "2", "3")
        add = find(game, pyatspi.ROLE_PUSH_BUTTON, "＋")
        press(add)
        wait_for("the count 01", lambda: text_of(self.count(game)) == "01")
        press(add)
        return game, self.explosion_screen(program)

    def covers_exactly_at_every_scale(self, server):
        """At each scale, the explosion's X window is the whole screen to the pixel, though the
        screen's 1280 x 1024 pixels make no whole number of device-independent pixels at 1.5 and
        3."""
        for scale in SCALES:
            with self.subTest(scale=scale):
                program = self.start({"QT_SCALE_FACTOR": scale})
                game = self.begin_game(program, "1", "3")
                press(find(game, pyatspi.ROLE_PUSH_BUTTON, "＋"))
                bomb = self.explosion_screen(program)
                window = wait_for("the explosion's X window", lambda: run(
                    "xdotool", "search", "--all", "--onlyvisible", "--pid",
                    str(program.process.pid), "--name", "^Form1$").split())[0]
                whole = (0, 0) + screen_size()
                try:
                    # A window manager may size it after it maps.
                    wait_for("the explosion window to cover the screen",
                             lambda: x_geometry(window) == whole, timeout=5)
                except AssertionError:
                    pass
                self.assertEqual(x_geometry(window), whole)
                # Red to the last row and column: the top rows, above the button, and the
                # bottom row, below the sound word.
                width, height = whole[2:]
                wait_for("the explosion's red", lambda: shown_in(0, 0, width, 100) == {RED})
                self.assertEqual(shown_in(0, height - 1, width, 1), {RED})
                keep_screen(f"explosion-{scale}x-{server}")
                press(find(bomb, pyatspi.ROLE_PUSH_BUTTON, "終了"))
                self.assertEqual(program.wait_exit(), 0)

    def closes_and_ends(self, close):
        program = self.start()
        _, bomb = self.explode(program)
        bomb_window = x_window_for(program, bomb)
        self.wait_focus(bomb_window, "the explosion window to get the keyboard")
        close(bomb_window)
        self.assertEqual(program.wait_exit(), 0)


class Explosion(Exploding, Case):
    def test_explosion_covers_the_screen_and_ends_with_status_0(self):
        program = self.start()
        game, bomb = self.explode(program)
        self.assertTrue(find_all(bomb, pyatspi.ROLE_LABEL, "う゛ぉーーーん"))
        bomb_window = x_window_for(program, bomb)
        self.assertEqual(x_geometry(bomb_window), (0, 0) + screen_size())
        self.assertIn(frame_extents(bomb_window), (None, (0, 0, 0, 0)), "no frame")

        # The game window stays, its count not refreshed by the losing press.
        self.assertIn(game, program.windows())
        self.assertTrue(x_mapped(x_window_for(program, game)))
        self.assertEqual(text_of(self.count(game)), "01")
        self.assertEqual(program.dialogs(), [])

        press(find(bomb, pyatspi.ROLE_PUSH_BUTTON, "終了"))
        self.assertEqual(program.wait_exit(), 0)

    def test_the_game_screen_takes_nothing_after_the_explosion(self):
        program = self.start()
        game, bomb = self.explode(program)
        add = find(game, pyatspi.ROLE_PUSH_BUTTON, "＋")
        next_player = find(game, pyatspi.ROLE_PUSH_BUTTON, "次の人へ")
        bomb_window = x_window_for(program, bomb)
        self.wait_focus(bomb_window, "the explosion window to get the keyboard")

        # A screen reader's presses.
        press(add)
        press(next_player)
        time.sleep(SETTLE)
        self.assertEqual(text_of(self.count(game)), "01")
        self.assertEqual(program.dialogs(), [])

        # The player chooses the game screen with the window manager and clicks "＋" where it
        # was: the explosion window takes the keyboard back and stays on top, its red over the
        # game screen.
        key("alt+Tab")
        time.sleep(SETTLE)
        click(add)
        time.sleep(SETTLE)
        self.assertEqual(text_of(self.count(game)), "01")
        self.assertEqual(program.dialogs(), [])
        self.wait_focus(bomb_window, "the explosion window to have the keyboard again")
        x, y, width, height = x_geometry(x_window_for(program, game))
        self.assertEqual(shown_in(x + width // 2, y + height // 2), {RED})
        self.assertTrue(program.running())

        # So Enter reaches "終了", not "＋".
        key("Return")
        self.assertEqual(program.wait_exit(), 0)

    def test_covers_the_screen_exactly_at_every_scale(self):
        self.covers_exactly_at_every_scale("openbox")

    def test_closing_the_explosion_window_ends_with_status_0(self):
        ways = {"Alt+F4": lambda window: key("alt+F4"),
                "the window manager's close": ask_window_manager_to_close,
                "a close request sent to the window": ask_to_close}
        for name, close in ways.items():
            with self.subTest(name):
                self.closes_and_ends(close)

    def test_fuse_picture_keeps_changing_behind_the_explosion(self):
        keep_covered_windows_readable()
        program = self.start()
        game, bomb = self.explode(program)
        game_window = x_window_for(program, game)

        # Read from the covered window itself, not from the red on the screen above it.
        first = grab_pixels(game_window)
        self.assertTrue(GAME_BACKGROUND in first, "the game's light green is read back")
        pictures = [hashlib.sha1(first).digest()]

        def changed_twice():
            picture = hashlib.sha1(grab_pixels(game_window)).digest()
            if picture != pictures[-1]:
                pictures.append(picture)
            return len(pictures) >= 3
        wait_for("the game window's picture to change twice behind the explosion", changed_twice,
                 timeout=5)
        self.assertTrue(program.running())
        press(find(bomb, pyatspi.ROLE_PUSH_BUTTON, "終了"))
        self.assertEqual(program.wait_exit(), 0)


class ExplosionWithoutWindowManager(Exploding, BareXCase):
    def test_covers_the_screen_exactly_at_every_scale(self):
        self.covers_exactly_at_every_scale("bare")

    def test_a_close_request_ends_with_status_0(self):
        self.closes_and_ends(ask_to_close)
