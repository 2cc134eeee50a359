"""Every message box belongs to the window whose handler opened it: transient for that window
in the window manager's eyes, placed over it, and still modal for the whole program."""

import os
import time

import pyatspi

from harness import (NAME, TITLE, WORK, Case, centre_inside, find, outer_geometry, press,
                     set_text, text_of, transient_for, wait_for, x_geometry)

# Long enough for a press to show: a screen reader's press clicks 100 ms later.
SETTLE = 0.5


class BoxesBelongToTheirWindow(Case):
    def assert_owned(self, program, box, owner, what):
        box_window = self.window_of(program, what, box)
        owner_window = self.window_of(program, "its owner", owner)
        self.assertEqual(transient_for(box_window), owner_window,
                         f"{what} is transient for its window")
        self.assertTrue(centre_inside(x_geometry(box_window), outer_geometry(owner_window)),
                        f"{what} at {x_geometry(box_window)} lies over its window at "
                        f"{outer_geometry(owner_window)}")
        # Modal for the whole program: its other windows take no input meanwhile.
        for window in program.windows():
            if window not in (box, owner):
                self.assertFalse(window.getState().contains(pyatspi.STATE_ACTIVE))

    def test_start_screen_boxes(self):
        program = self.start({"BROWSER": os.path.join(WORK, "no-such-browser")})
        start = self.start_screen(program)

        set_text(find(start, pyatspi.ROLE_TEXT, "ボンバーナンバー"), "x")
        press(find(start, pyatspi.ROLE_PUSH_BUTTON, "ゲーム開始"))
        refusal = program.wait_dialog("the refusal box")
        self.assertEqual(refusal.name, NAME)
        self.assert_owned(program, refusal, start, "the refusal box")
        self.close_box(program, refusal)

        press(find(start, pyatspi.ROLE_PUSH_BUTTON, "ヘルプ"))
        failure = program.wait_dialog("the help failure box")
        self.assertEqual(failure.name, TITLE)
        self.assert_owned(program, failure, start, "the help failure box")
        self.close_box(program, failure)

    def test_hand_over_box(self):
        program = self.start()
        game = self.begin_game(program, "21", "3")
        press(find(game, pyatspi.ROLE_PUSH_BUTTON, "次の人へ"))
        box = self.wait_hand_over(program)
        self.assert_owned(program, box, game, "the hand-over box")
        self.close_box(program, box)

    def test_a_screen_readers_press_waits_for_the_hand_over_box(self):
        """While the box is open, the game screen's buttons take a screen reader's press no more
        than a click: the count stays and no second box opens."""
        program = self.start()
        game = self.begin_game(program, "21", "3")
        add = find(game, pyatspi.ROLE_PUSH_BUTTON, "＋")
        press(add)
        wait_for("the count 01", lambda: text_of(self.count(game)) == "01")
        press(find(game, pyatspi.ROLE_PUSH_BUTTON, "次の人へ"))
        box = self.wait_hand_over(program)
        for name in ("＋", "次の人へ"):
            with self.subTest(name):
                press(find(game, pyatspi.ROLE_PUSH_BUTTON, name))
                time.sleep(SETTLE)
                self.assertEqual(text_of(self.count(game)), "01")
                self.assertEqual(program.dialogs(), [box])
        self.close_box(program, box)

        # The next player's turn has all three presses.
        for count in ("02", "03"):
            press(add)
            wait_for(f"the count {count}", lambda: text_of(self.count(game)) == count)
            time.sleep(SETTLE)
            self.assertEqual(program.dialogs(), [])
        press(add)
        self.close_box(program, self.wait_hand_over(program))
