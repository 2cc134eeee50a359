"""The explosion screen takes the keyboard, with a window manager and without one, and only a
fresh key press reaches "終了": a key held down for the losing press does not. Nor does a key
held down on "＋" close the hand-over boxes: it stops at each until it is pressed anew."""

import time

import pyatspi

from harness import BareXCase, Case, find, has_state, run, text_of, wait_for, x_window_for

HOLD = 1.0  # seconds: many repeats at the X servers' rate of 40 a second after 200 ms


class ExplosionKeys:
    """The cases, on whichever X server the case class runs on."""

    def explode_by_keyboard(self, held):
        """Plays 1 with the keyboard: Enter on "＋" reaches the bomb number. With held, Enter
        goes down and stays down. Gives the program and the explosion screen."""
        program = self.start()
        game = self.begin_game(program, "1", "3")
        add = find(game, pyatspi.ROLE_PUSH_BUTTON, "＋")
        self.give_keyboard(self.window_of(program, "the game screen", game))
        wait_for("the focus on ＋", lambda: has_state(add, pyatspi.STATE_FOCUSED))
        run("xdotool", "keydown" if held else "key", "Return")
        return program, self.explosion_screen(program)

    def wait_keyboard(self, program, bomb):
        self.wait_focus(x_window_for(program, bomb), "the explosion screen to get the keyboard")

    def reaches_the_button(self, key):
        program, bomb = self.explode_by_keyboard(held=False)
        self.wait_keyboard(program, bomb)
        run("xdotool", "key", key)
        self.assertEqual(program.wait_exit(), 0)

    def test_enter_reaches_the_button(self):
        self.reaches_the_button("Return")

    def test_esc_reaches_the_button(self):
        self.reaches_the_button("Escape")

    def test_a_held_key_does_not_carry_into_the_explosion(self):
        self.assertIn("auto repeat:  on", run("xset", "q"))
        program, bomb = self.explode_by_keyboard(held=True)
        try:
            self.wait_keyboard(program, bomb)
            time.sleep(HOLD)
            self.assertTrue(program.running(), "the held key's repeats ended the program")
        finally:
            run("xdotool", "keyup", "Return")
        time.sleep(0.2)
        self.assertTrue(program.running(), "letting the key go ended the program")
        # A fresh press, at once.
        run("xdotool", "key", "Return")
        self.assertEqual(program.wait_exit(), 0)


    def test_a_held_key_stops_at_each_hand_over(self):
        program = self.start()
        game = self.begin_game(program, "21", "3")
        add = find(game, pyatspi.ROLE_PUSH_BUTTON, "＋")
        self.give_keyboard(self.window_of(program, "the game screen", game))
        wait_for("the focus on ＋", lambda: has_state(add, pyatspi.STATE_FOCUSED))
        run("xdotool", "keydown", "Return")
        try:
            box = self.wait_hand_over(program)
            time.sleep(HOLD)
            self.assertEqual(program.dialogs(), [box], "the held key's repeats closed the box")
            self.assertEqual(text_of(self.count(game)), "03")
        finally:
            run("xdotool", "keyup", "Return")
        time.sleep(0.2)
        self.assertEqual(program.dialogs(), [box], "letting the key go closed the box")
        # A fresh press, at once.
        run("xdotool", "key", "Return")
        wait_for("the hand-over box to close", lambda: not program.dialogs())
        self.assertEqual(text_of(self.count(game)), "03")


class WithWindowManager(ExplosionKeys, Case):
    def give_keyboard(self, window):
        self.wait_focus(window, "the game screen to get the input focus")


class WithoutWindowManager(ExplosionKeys, BareXCase):
    def give_keyboard(self, window):
        # Nothing gives the game screen the keyboard here: the player's desktop would.
        run("xdotool", "windowfocus", "--sync", str(window))
        self.wait_focus(window, "the game screen to get the input focus")
