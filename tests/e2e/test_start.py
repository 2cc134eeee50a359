"""The start screen as a user meets it, and the entries it refuses."""

import pyatspi

from harness import (NAME, TITLE, VERSION_LABEL, Case, extents, find, find_all,
                     frame_extents, has_state, key, press, run, set_text, text_of, type_text,
                     wait_for, x_geometry, x_window_for)


class StartScreen(Case):
    def test_window_controls_and_focus(self):
        program = self.start()
        window = self.start_screen(program)
        self.assertEqual(window.name, TITLE)
        self.assertEqual(window.getRole(), pyatspi.ROLE_FRAME, "a top-level window is a frame")

        # Its window's frame at the screen's corner.
        x_window = x_window_for(program, window)
        left, top = x_geometry(x_window)[:2]
        frame = wait_for("openbox's frame", lambda: frame_extents(x_window))
        frame_left, _, frame_top, _ = frame
        self.assertEqual((left - frame_left, top - frame_top), (0, 0))

        expected = [
            (pyatspi.ROLE_LABEL, NAME, NAME),
            (pyatspi.ROLE_LABEL, "ボンバーナンバー", "ボンバーナンバー"),
            (pyatspi.ROLE_TEXT, "ボンバーナンバー", "21"),
            (pyatspi.ROLE_LABEL, "最大追加ナンバー", "最大追加ナンバー"),
            (pyatspi.ROLE_TEXT, "最大追加ナンバー", "3"),
            (pyatspi.ROLE_PUSH_BUTTON, "ゲーム開始", "ゲーム開始"),
            (pyatspi.ROLE_PUSH_BUTTON, "ヘルプ", "ヘルプ"),
            (pyatspi.ROLE_LABEL, VERSION_LABEL, VERSION_LABEL),
            (pyatspi.ROLE_LABEL, "© Ulmaro\u3000みんなで遊ぼう！", "© Ulmaro\u3000みんなで遊ぼう！"),
        ]
        for role, name, text in expected:
            with self.subTest(control=name, role=str(pyatspi.Role(role))):
                self.assertEqual(text_of(find(window, role, name)), text)
        self.assertEqual(len(find_all(window, pyatspi.ROLE_PUSH_BUTTON)), 2)
        self.assertEqual(len(find_all(window, pyatspi.ROLE_TEXT)), 2)

        bomb_box = find(window, pyatspi.ROLE_TEXT, "ボンバーナンバー")
        wait_for("the focus in the bomb-number box",
                 lambda: has_state(bomb_box, pyatspi.STATE_FOCUSED))
        wait_for("the window to have the X input focus",
                 lambda: has_state(window, pyatspi.STATE_ACTIVE))

    def test_typing_replaces_the_entry_and_a_click_places_the_caret(self):
        program = self.start()
        window = self.start_screen(program)
        bomb_box = find(window, pyatspi.ROLE_TEXT, "ボンバーナンバー")
        self.wait_focus(x_window_for(program, window), "the start screen to get the keyboard")
        wait_for("the focus in the bomb-number box",
                 lambda: has_state(bomb_box, pyatspi.STATE_FOCUSED))
        type_text("30")
        wait_for("30 in place of 21", lambda: text_of(bomb_box) == "30")

        # Near the box's right edge, after the text.
        x, y, width, height = extents(bomb_box)
        run("xdotool", "mousemove", "--sync", str(x + width - 3), str(y + height // 2),
            "click", "1")
        type_text("1")
        wait_for("1 added after 30", lambda: text_of(bomb_box) == "301")

    def test_bad_entries_are_refused_and_change_nothing(self):
        program = self.start()
        window = self.start_screen(program)
        bomb_box = find(window, pyatspi.ROLE_TEXT, "ボンバーナンバー")
        add_box = find(window, pyatspi.ROLE_TEXT, "最大追加ナンバー")
        cases = [("letters", bomb_box, "ab"), ("empty", add_box, ""),
                 ("a fraction of the wrong form", bomb_box, "1.."),
                 ("a sign after the digits", add_box, "1-")]
        for what, box, entry in cases:
            with self.subTest(what):
                set_text(bomb_box, "21")
                set_text(add_box, "3")
                set_text(box, entry)
                wait_for("the entry in its box", lambda: text_of(box) == entry)
                press(find(window, pyatspi.ROLE_PUSH_BUTTON, "ゲーム開始"))

                refusal = program.wait_dialog("the refusal box")
                self.assertEqual(refusal.name, NAME)
                self.assertTrue(find_all(refusal, pyatspi.ROLE_LABEL, "数値が異常です。"))
                self.assertEqual(len(program.dialogs()), 1)
                self.close_box(program, refusal)

                self.assertEqual(text_of(box), entry)
                other = add_box if box is bomb_box else bomb_box
                self.assertEqual(text_of(other), "3" if other is add_box else "21")
                self.assertEqual(program.windows(), [window])
                self.assertIsNone(program.window_holding(pyatspi.ROLE_PUSH_BUTTON, "次の人へ"))
                self.assertTrue(program.running())

    def test_closing_the_start_screen_ends_with_status_0(self):
        program = self.start()
        window = self.start_screen(program)
        wait_for("the start screen to be active", lambda: has_state(window, pyatspi.STATE_ACTIVE))
        key("alt+F4")
        self.assertEqual(program.wait_exit(), 0)
