"""The game screen: the count, the per-turn limit, the hand-over, Enter, and closing it."""

import pyatspi

from harness import (NAME, TITLE, Announcements, Case, click, find, find_all, has_state, key, press,
                     text_of, wait_for, x_window_for)


class GameScreen(Case):
    def test_counts_hand_over_and_enter(self):
        program = self.start()
        game = self.begin_game(program, "21", "3")
        self.assertEqual((game.name, game.getRole()), (TITLE, pyatspi.ROLE_FRAME))
        wait_for("the start screen to go", lambda: program.windows() == [game])

        # What a screen reader finds: the title, the count over the bomb number, two buttons.
        self.assertEqual(text_of(self.count(game)), "00")
        self.assertEqual(text_of(self.bomb_number(game)), "21")
        self.assertTrue(find_all(game, pyatspi.ROLE_LABEL, NAME))
        self.assertEqual(sorted(b.name for b in find_all(game, pyatspi.ROLE_PUSH_BUTTON)),
                         sorted(["＋", "次の人へ"]))
        add = find(game, pyatspi.ROLE_PUSH_BUTTON, "＋")
        next_player = find(game, pyatspi.ROLE_PUSH_BUTTON, "次の人へ")

        for shown in ("01", "02"):
            press(add)
            wait_for(f"the count {shown}", lambda: text_of(self.count(game)) == shown)
            self.assertEqual(program.dialogs(), [], "no hand-over before the turn is used up")

        # The third press uses up the turn: the new count shows while the box is open, and a
        # screen reader hears of the box as an alert.
        with Announcements() as announced:
            press(add)
            box = self.wait_hand_over(program)
            announced.wait("the hand-over box announced",
                           (pyatspi.ROLE_ALERT, TITLE))
        self.assertEqual(text_of(self.count(game)), "03")
        self.close_box(program, box)

        # The next player again has three presses; the first, a real click, hands nothing over.
        click(add)
        wait_for("the count 04", lambda: text_of(self.count(game)) == "04")
        self.assertEqual(program.dialogs(), [])

        # "次の人へ" hands over at any time and leaves the count alone.
        press(next_player)
        box = self.wait_hand_over(program)
        self.assertEqual(text_of(self.count(game)), "04")
        self.close_box(program, box)

        # Enter on the real keyboard presses "＋".
        self.wait_focus(x_window_for(program, game), "the game window to get the input focus")
        key("Return")
        wait_for("the count 05", lambda: text_of(self.count(game)) == "05")
        self.assertEqual(program.dialogs(), [])
        self.assertEqual(text_of(self.bomb_number(game)), "21")

    def test_closing_the_game_screen_during_play_ends_the_program(self):
        program = self.start()
        game = self.begin_game(program, "21", "3")
        wait_for("the game screen to be active", lambda: has_state(game, pyatspi.STATE_ACTIVE))
        key("alt+F4")
        self.assertEqual(program.wait_exit(), 0)
