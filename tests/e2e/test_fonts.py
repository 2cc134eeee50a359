"""Japanese text on any machine: under a font configuration that offers no Japanese font at
all, every screen shows its labels as on a machine that has one, in the program's own font."""

import os
import subprocess

import pyatspi

from harness import (NAME, VERSION_LABEL, WORK, Case, extents, find, find_all, grab_pixels, press,
                     wait_for)

NO_JAPANESE = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
  <selectfont>
    <rejectfont>
      <pattern><patelt name="lang"><string>ja</string></patelt></pattern>
    </rejectfont>
  </selectfont>
</fontconfig>
"""


def no_japanese_fonts():
    """The system's font configuration less every font that covers Japanese."""
    path = os.path.join(WORK, "fonts-without-japanese.conf")
    with open(path, "w") as config:
        config.write(NO_JAPANESE)
    return {"FONTCONFIG_FILE": path}


def fonts_for(env, pattern):
    return subprocess.run(["fc-list", pattern, "family"], check=True, capture_output=True,
                          text=True, env=dict(os.environ, **env)).stdout.split("\n")


class JapaneseTextEverywhere(Case):
    def labels_of(self, program, window, opaque):
        """Each label of the window by its text: its rectangle in the window and, for those in
        opaque (whose ground is their own), its pixels."""
        found = {}
        # Once its X window is where the accessibility tree says, the window's place is known.
        pixels = grab_pixels(self.window_of(program, "the screen", window))
        left, top, width, _ = extents(window)
        for label in find_all(window, pyatspi.ROLE_LABEL):
            x, y, w, h = extents(label)
            box = (x - left, y - top, w, h)
            rows = None
            if label.name in opaque:
                rows = [pixels[3 * ((box[1] + row) * width + box[0]):
                               3 * ((box[1] + row) * width + box[0] + w)] for row in range(h)]
            found[label.name] = (box, rows)
        return found

    def play_through(self, extra_env):
        """The labels of the three screens, from one game."""
        program = self.start(extra_env)
        start = self.start_screen(program)
        shown = {"start": self.labels_of(program, start, {
            NAME, "ボンバーナンバー", "最大追加ナンバー", VERSION_LABEL,
            "© Ulmaro\u3000みんなで遊ぼう！"})}
        game = self.begin_game(program, "1", "3")
        wait_for("the start screen to go", lambda: program.windows() == [game])
        # The count and the bomb number lie over the flickering picture: their places only.
        shown["game"] = self.labels_of(program, game, {NAME})
        press(find(game, pyatspi.ROLE_PUSH_BUTTON, "＋"))
        bomb = self.explosion_screen(program)
        wait_for("the explosion screen over the screen",
                 lambda: extents(bomb)[:2] == (0, 0) and extents(bomb)[2] > 1000)
        shown["explosion"] = self.labels_of(program, bomb, {"う゛ぉーーーん"})
        press(find(bomb, pyatspi.ROLE_PUSH_BUTTON, "終了"))
        self.assertEqual(program.wait_exit(), 0)
        return shown

    def test_labels_without_a_japanese_font(self):
        without = no_japanese_fonts()
        self.assertEqual(fonts_for(without, ":lang=ja"), [""], "no Japanese font offered")
        self.assertNotEqual(fonts_for(without, ":"), [""], "other fonts still offered")

        normal = self.play_through({})
        bare = self.play_through(without)
        for screen, labels in normal.items():
            for text, (box, rows) in labels.items():
                with self.subTest(screen=screen, label=text):
                    self.assertIn(text, bare[screen])
                    self.assertEqual(bare[screen][text][0], box, "the label's place and size")
                    self.assertTrue(rows is None or bare[screen][text][1] == rows,
                                    "the label's pixels")
