"""The press that reaches the bomb number: the explosion window over the whole screen, the
game window still alive behind it, and "終了"."""

import hashlib

import pyatspi

from harness import (Case, find, find_all, frame_extents, grab_pixels,
                     keep_covered_windows_readable, press, screen_size, text_of, wait_for,
                     x_geometry, x_mapped, x_window_for)


class Explosion(Case):
    def test_explosion_covers_the_screen_and_ends_with_status_0(self):
        keep_covered_windows_readable()
        program = self.start()
        game = self.begin_game(program, "2", "3")
        game_window = x_window_for(program, game)
        add = find(game, pyatspi.ROLE_PUSH_BUTTON, "＋")
        press(add)
        wait_for("the count 01", lambda: text_of(self.count(game)) == "01")
        press(add)

        bomb = self.explosion_screen(program)
        self.assertTrue(find_all(bomb, pyatspi.ROLE_LABEL, "う゛ぉーーーん"))
        bomb_window = x_window_for(program, bomb)
        self.assertEqual(x_geometry(bomb_window), (0, 0) + screen_size())
        self.assertIn(frame_extents(bomb_window), (None, (0, 0, 0, 0)), "no frame")

        # The game window stays, its count unrefreshed and its fuse picture still changing.
        self.assertIn(game, program.windows())
        self.assertTrue(x_mapped(game_window))
        self.assertEqual(text_of(self.count(game)), "01")
        self.assertEqual(program.dialogs(), [])
        pictures = [hashlib.sha1(grab_pixels(game_window)).digest()]

        def changed_twice():
            picture = hashlib.sha1(grab_pixels(game_window)).digest()
            if picture != pictures[-1]:
                pictures.append(picture)
            return len(pictures) >= 3
        wait_for("the game window's picture to change twice behind the explosion", changed_twice,
                 timeout=5)

        press(find(bomb, pyatspi.ROLE_PUSH_BUTTON, "終了"))
        self.assertEqual(program.wait_exit(), 0)
