"""A whole game with the keyboard alone while Debian's Orca screen reader runs, as a blind
player meets it: what Orca says at each step, and a program that answers it at once."""

import os
import re

import pyatspi

from harness import (TITLE, Case, cpu_seconds, find, has_state, key, run, text_of, type_text,
                     wait_for, x_window_for)

# The most processor time the program may take for one key and what the screen reader asks of
# it after that key.
BURST = 1.0


def spoken(*words):
    """A probe: the utterances hold the words in that order (something at all, for no word
    but "")."""
    def probe(said):
        if not said:
            return False
        heard = "\n".join(said)
        at = 0
        for word in words:
            at = heard.find(word, at)
            if at < 0:
                return False
            at += len(word)
        return True
    return probe


def key_code(name):
    """The X key code of a key by its name in the X server's keyboard map."""
    for line in run("xmodmap", "-pke").splitlines():
        code, _, names = line.partition("=")
        if name in names.split():
            return int(code.split()[1])
    raise LookupError(f"no key {name} in the keyboard map")


def counts(said):
    """The counts that the utterances read out with the bomb number, in order."""
    return re.findall(r"(\d+)、ボンバーナンバー", "\n".join(said))


class WithScreenReader(Case):
    def step(self, what, keys, *words, hold=None, held=False, besides=()):
        """Presses the keys (hold: a modifier held down until the screen reader has spoken;
        held: the keys themselves held down so, without repeating), waits for the screen reader
        to say the words, and those of besides too, in their order but before, among or after
        the others, and checks the program's processor time meanwhile. Returns what the screen
        reader said since the last step; for held keys, only what it said once it had taken in
        the press, leaving out what it was still saying for earlier keys. Only a key that the
        screen reader acts on itself, such as a review key, is held so: what the program does
        for a key can come first, as Orca 48 reads a window that a key opened before it takes
        in the key."""
        pid = self.program.process.pid
        before = cpu_seconds(pid)
        pressed = self.reader.presses()
        codes = [key_code(name) for name in keys] if held else []
        try:
            if hold:
                run("xdotool", "keydown", hold)
                run("xdotool", "key", *keys)
            elif held:
                for code in codes:
                    run("xset", "-r", str(code))
                run("xdotool", "keydown", *keys)
            else:
                key(*keys)
            heard = spoken(*words)
            heard_besides = spoken(*besides)
            said = self.reader.wait(
                f"the screen reader to say {words}" + (f" and {besides}" if besides else "") +
                f" after {what}",
                lambda utterances: heard(utterances) and heard_besides(utterances) if besides
                else heard(utterances), after=pressed if held else None)
        except AssertionError as error:
            raise AssertionError(f"{error}; meanwhile the program used "
                                 f"{cpu_seconds(pid) - before:.1f} s of processor time") from None
        finally:
            if hold:
                run("xdotool", "keyup", hold)
            if held:
                run("xdotool", "keyup", *keys)
                for code in codes:
                    run("xset", "r", str(code))
        used = cpu_seconds(pid) - before
        self.assertLessEqual(used, BURST, f"processor time for {what}")
        return said

    def navigate_box(self, name, content, first):
        """Word by word both ways, then to the start and the end: the whole entry each time by
        words, its first character at the start."""
        for what, keys, unit, hold in ((f"ctrl+Left in {name}", ["Left"], content, "ctrl"),
                                       (f"ctrl+Right in {name}", ["Right"], content, "ctrl"),
                                       (f"Home in {name}", ["Home"], first, None)):
            self.assertEqual(self.step(what, keys, unit, hold=hold)[-1], unit, what)
        # At the end there is no character: Orca says so in its own words.
        self.step(f"End in {name}", ["End"], "")

    def test_a_whole_game_with_orca(self):
        self.reader = self.start_screen_reader()
        # Qt's bridge hands each key to the screen reader with a copy of it, and loses the copy
        # when the key's window has gone before the answer comes (the key that closes the
        # hand-over box, say): a leak of Qt's own, which the sanitizer tree would report at the
        # end. The other cases check the program's leaks; a build without the sanitizer ignores
        # the option.
        sanitizer = os.environ.get("ASAN_OPTIONS", "")
        self.program = program = self.start(
            {"ASAN_OPTIONS": (sanitizer + ":" if sanitizer else "") + "detect_leaks=0"})
        start = self.start_screen(program)
        bomb_box = find(start, pyatspi.ROLE_TEXT, "ボンバーナンバー")

        # The start screen: each box by its label, then its whole content.
        self.reader.wait("the bomb-number box read with its content",
                         spoken(TITLE, "ボンバーナンバー", "21"))
        self.assertTrue(has_state(bomb_box, pyatspi.STATE_FOCUSED))
        self.navigate_box("the bomb-number box", "21", "2")
        self.step("ctrl+a", ["ctrl+a"], "")
        type_text("5")
        wait_for("5 typed as the bomb number", lambda: text_of(bomb_box) == "5")
        self.step("Tab", ["Tab"], "最大追加ナンバー", "3")
        self.navigate_box("the most-presses box", "3", "3")

        # The game screen: each press says the new count and the bomb number, never an earlier
        # one; the third hands over, and the box is read with its title, its text and its
        # button. Orca's own words for the roles differ between its releases, and are not
        # checked. Orca 48 reads a window's activation and the focus before what came earlier,
        # so there the count follows the box.
        self.step("Return on the start screen", ["Return"], TITLE, "＋")
        game = self.game_screen(program)
        for count in ("01", "02"):
            said = self.step(f"the press to {count}", ["Return"], f"{count}、ボンバーナンバー 5")
            self.assertEqual(counts(said), [count], f"the counts said after the press to {count}")
        said = self.step("the third press", ["Return"], TITLE, "次の人に交代して下さい。", "OK",
                         besides=["03、ボンバーナンバー 5"])
        self.assertEqual(counts(said), ["03"], "the counts said after the third press")
        self.assertEqual("\n".join(said).count("次の人に交代して下さい。"), 1,
                         "the hand-over message read once")
        self.step("Return in the hand-over box", ["Return"], "＋")

        # The screen reviewed line by line upwards from the buttons: the numbers, then the
        # picture by its name. Each review key is held until the screen reader has read its
        # line, as a hand holds it: Orca reviews on from the line it read last only when
        # nothing but that key's release came between, and a key whose release it has already
        # taken in when it acts on the press, as it can on a busy machine, starts the review
        # again at the focus.
        for _ in range(6):
            if "爆弾" in self.step("the line above in flat review", ["KP_Home"], "", held=True):
                break
        else:
            self.fail("flat review never reached the picture's name")
        # What tells the two numbers apart for any screen reader.
        self.assertEqual([label.description for label in self.labels(game)],
                         ["現在の数", "ボンバーナンバー"])
        self.assertEqual(find(game, pyatspi.ROLE_IMAGE).name, "爆弾")

        # The explosion: announced by the sound word, with its button.
        self.step("the fourth press", ["Return"], "04、ボンバーナンバー 5")
        self.step("the losing press", ["Return"], "う゛ぉーーーん", "終了")
        bomb = self.explosion_screen(program)
        self.assertEqual(bomb.name, "う゛ぉーーーん")
        self.wait_focus(x_window_for(program, bomb), "the explosion window to get the input focus")
        key("Return")
        self.assertEqual(program.wait_exit(), 0)
