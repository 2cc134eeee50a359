"""A whole game played with the real keyboard alone, through the X server, with a window
manager and without one: each screen and each box takes the keyboard as it shows, and typing
into an entry box that got the focus replaces the number it showed."""

import pyatspi

from harness import (BareXCase, Case, find, has_state, key, run, text_of, type_text, wait_for,
                     x_window_for)


class KeyboardOnly:
    def test_a_whole_game_with_the_keyboard(self):
        # Away from the program's windows: the keyboard must not follow the pointer.
        width, height = (int(n) for n in run("xdotool", "getdisplaygeometry").split())
        run("xdotool", "mousemove", "--sync", str(width - 1), str(height - 1))
        program = self.start()
        start = self.start_screen(program)
        bomb_box = find(start, pyatspi.ROLE_TEXT, "ボンバーナンバー")
        add_box = find(start, pyatspi.ROLE_TEXT, "最大追加ナンバー")
        self.wait_focus(x_window_for(program, start), "the start screen to get the input focus")
        wait_for("the focus in the bomb-number box",
                 lambda: has_state(bomb_box, pyatspi.STATE_FOCUSED))

        type_text("5")
        wait_for("5 typed as the bomb number", lambda: text_of(bomb_box) == "5")
        key("Tab")
        wait_for("the focus in the other box", lambda: has_state(add_box, pyatspi.STATE_FOCUSED))
        type_text("2")
        wait_for("2 typed as the most presses", lambda: text_of(add_box) == "2")
        key("Return")

        game = self.game_screen(program)
        wait_for("the start screen to go", lambda: program.windows() == [game])
        self.assertEqual(text_of(self.bomb_number(game)), "5")
        add = find(game, pyatspi.ROLE_PUSH_BUTTON, "＋")
        next_player = find(game, pyatspi.ROLE_PUSH_BUTTON, "次の人へ")
        game_window = x_window_for(program, game)

        def enter_on_game(count):
            self.wait_focus(game_window, "the game window to get the input focus")
            key("Return")
            wait_for(f"the count {count}", lambda: text_of(self.count(game)) == count)

        def hand_over_by_enter():
            self.wait_hand_over(program)
            key("Return")
            wait_for("the hand-over box to close", lambda: not program.dialogs())

        # First player: two presses, the second hands over by itself.
        wait_for("the focus on ＋", lambda: has_state(add, pyatspi.STATE_FOCUSED))
        enter_on_game("01")
        enter_on_game("02")
        hand_over_by_enter()

        # Second player: hands over at once, with Tab and Space on "次の人へ".
        self.wait_focus(game_window, "the game window to get the input focus back")
        key("Tab")
        wait_for("the focus on 次の人へ", lambda: has_state(next_player, pyatspi.STATE_FOCUSED))
        key("space")
        hand_over_by_enter()
        self.assertEqual(text_of(self.count(game)), "02")

        # Third player: back to "＋"; the fifth press overall reaches the bomb number.
        self.wait_focus(game_window, "the game window to get the input focus back")
        key("shift+Tab")
        wait_for("the focus back on ＋", lambda: has_state(add, pyatspi.STATE_FOCUSED))
        enter_on_game("03")
        enter_on_game("04")
        hand_over_by_enter()
        self.wait_focus(game_window, "the game window to get the input focus back")
        self.assertFalse(has_state(next_player, pyatspi.STATE_FOCUSED))
        key("Return")

        bomb = self.explosion_screen(program)
        self.assertEqual(text_of(self.count(game)), "04", "the losing press shows no new count")
        end = find(bomb, pyatspi.ROLE_PUSH_BUTTON, "終了")
        wait_for("the focus on 終了", lambda: has_state(end, pyatspi.STATE_FOCUSED))
        self.wait_focus(x_window_for(program, bomb), "the explosion window to get the input focus")
        key("Return")
        self.assertEqual(program.wait_exit(), 0)


class WithWindowManager(KeyboardOnly, Case):
    pass


class WithoutWindowManager(KeyboardOnly, BareXCase):
    pass
