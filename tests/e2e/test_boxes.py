"""Every message box belongs to the window whose handler opened it: transient for that window
in the window manager's eyes, and still modal for the whole program. It stands beside that
window, touching its frame and covering none of it, so that what the box speaks of stays in
sight while it is open: the count and the bomb number at every hand-over, under openbox, IceWM
and with no window manager at all."""

import os
import time

import pyatspi

from harness import (NAME, TITLE, WORK, BareXCase, Case, IceWMCase, extents, find,
                     keep_screen, outer_geometry, press, run, set_text, text_of, transient_for,
                     wait_for)

# Long enough for a press to show: a screen reader's press clicks 100 ms later.
SETTLE = 0.5


def gap(a, b):
    """How far apart two rectangles (left, top, width, height) lie, along the axis they are
    apart on; negative when they overlap."""
    horizontal = max(b[0] - (a[0] + a[2]), a[0] - (b[0] + b[2]))
    vertical = max(b[1] - (a[1] + a[3]), a[1] - (b[1] + b[3]))
    return max(horizontal, vertical)


class BeingOwned:
    """The checks of a box of the program's, for a case on any X server."""

    def assert_owned(self, program, box, owner, what):
        box_window = self.window_of(program, what, box)
        owner_window = self.window_of(program, "its owner", owner)
        self.assertEqual(transient_for(box_window), owner_window,
                         f"{what} is transient for its window")
        # Frames as the window manager has drawn them, once it has; the box takes its place
        # beside the window once it knows its own frame, which a window manager draws after it
        # has mapped the box.
        frames = []

        def beside():
            frames[:] = [outer_geometry(box_window), outer_geometry(owner_window)]
            return all(frames) and gap(*frames) in (0, 1)
        try:
            wait_for(f"{what} beside its window", beside)
        except AssertionError:
            self.fail(f"{what} at {frames[0]} stands beside its window at {frames[1]}, "
                      f"touching it")
        # Modal for the whole program: its other windows take no input meanwhile.
        for window in program.windows():
            if window not in (box, owner):
                self.assertFalse(window.getState().contains(pyatspi.STATE_ACTIVE))


class HandOverInSight(BeingOwned):
    """The forced hand-over, with the count and the bomb number in sight while its box is
    open."""

    def hand_over(self, program):
        """The game screen and its hand-over box, opened by the third press of a turn."""
        game = self.begin_game(program, "21", "3")
        add = find(game, pyatspi.ROLE_PUSH_BUTTON, "＋")
        for count in ("01", "02"):
            press(add)
            wait_for(f"the count {count}", lambda: text_of(self.count(game)) == count)
        press(add)
        return game, self.wait_hand_over(program)

    def test_hand_over_box_leaves_the_count_in_sight(self):
        program = self.start()
        game, box = self.hand_over(program)
        self.assertEqual(text_of(self.count(game)), "03")
        self.assert_owned(program, box, game, "the hand-over box")
        box_outer = outer_geometry(self.window_of(program, "the hand-over box", box))
        for label in (self.count(game), self.bomb_number(game)):
            with self.subTest(label=text_of(label)):
                self.assertGreaterEqual(gap(box_outer, extents(label)), 0)
        game_outer = outer_geometry(self.window_of(program, "the game screen", game))
        left, top = min(box_outer[0], game_outer[0]), min(box_outer[1], game_outer[1])
        keep_screen(f"hand-over-{type(self).__name__}", crop=(
            left, top, max(box_outer[0] + box_outer[2], game_outer[0] + game_outer[2]) - left,
            max(box_outer[1] + box_outer[3], game_outer[1] + game_outer[3]) - top))
        self.close_box(program, box)


class BoxesBelongToTheirWindow(HandOverInSight, Case):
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


class HandOverWithoutWindowManager(HandOverInSight, BareXCase):
    def test_a_frame_told_after_the_box_is_drawn_moves_it(self):
        """A busy window manager may frame the box after the program has drawn it for the last
        time: the box still comes to stand beside its window, by the frame it is told of. Here
        the case tells it one, as a window manager would."""
        program = self.start()
        game, box = self.hand_over(program)
        self.assert_owned(program, box, game, "the hand-over box")
        window = self.window_of(program, "the hand-over box", box)
        run("xprop", "-id", str(window), "-f", "_NET_FRAME_EXTENTS", "32c",
            "-set", "_NET_FRAME_EXTENTS", "3,3,25,3")
        self.assert_owned(program, box, game, "the hand-over box in its frame")
        self.close_box(program, box)


class HandOverUnderIceWM(HandOverInSight, IceWMCase):
    pass
