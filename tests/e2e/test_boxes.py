"""Every message box belongs to the window whose handler opened it: transient for that window
in the window manager's eyes, placed over it, and still modal for the whole program."""

import os

import pyatspi

from harness import (NAME, TITLE, WORK, Case, centre_inside, find, outer_geometry, press, set_text,
                     transient_for, x_geometry)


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
