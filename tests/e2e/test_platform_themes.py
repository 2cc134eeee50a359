"""Platform themes as players' desktops load them into a Qt program: qt6ct, the usual one where
KDE is not the desktop, with a home that has no settings of its own and with settings of a
14-point font and a dark palette; Qt's KDE theme with a 14-point font and Breeze Dark in
kdeglobals; and Qt's GTK theme with a 14-point GTK font and Adwaita dark. Under each, the
program's own layout is that of a bare desktop: every label, text box and button of the three
screens in its place and size, and the texts of the labels on the program's own grounds pixel
for pixel. What the program leaves to the desktop, the buttons' look and the message boxes, may
follow the theme, and does: that, or the theme's plugin loaded into the program, is how a case
tells that its theme reached it."""

import os
import re

import pyatspi

from harness import (NAME, VERSION_LABEL, WORK, Case, extents, find, find_all, grab_pixels,
                     press, set_text, wait_for)

FONT = "DejaVu Sans"
# Labels whose ground is the program's own colour, drawn the same under any palette.
OWN_GROUNDS = {NAME, "ボンバーナンバー", "最大追加ナンバー", VERSION_LABEL, "う゛ぉーーーん"}
CONTROLS = (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT, pyatspi.ROLE_PUSH_BUTTON)
# The sunken edge of a label, drawn in the palette's shades.
EDGE = 2


def home(name, files):
    """A home folder of its own, with these files (path under it: text)."""
    folder = os.path.join(WORK, "theme-homes", name)
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
        with open(os.path.join(folder, path), "w") as out:
            out.write(text)
    os.makedirs(folder, exist_ok=True)
    return folder


QT6CT_DARK = f"""[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion

[Fonts]
fixed="DejaVu Sans Mono,14,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="{FONT},14,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
"""

KDE_DARK = f"""[General]
ColorScheme=BreezeDark
font={FONT},14,-1,5,50,0,0,0,0,0
menuFont={FONT},14,-1,5,50,0,0,0,0,0
toolBarFont={FONT},14,-1,5,50,0,0,0,0,0

[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252

[Colors:Window]
BackgroundNormal=42,46,50
ForegroundNormal=252,252,252
"""

GTK_FONT = f"""[Settings]
gtk-font-name={FONT} 14
"""

# Each theme as the desktop's session hands it to the program. The GTK that Qt's GTK theme loads
# would register the process on the accessibility bus a second time (NO_AT_BRIDGE keeps it off).
THEMES = {
    "qt6ct-fresh": lambda: {"QT_QPA_PLATFORMTHEME": "qt6ct", "HOME": home("qt6ct-fresh", {}),
                            "XDG_CONFIG_HOME": None},
    "qt6ct-14pt-dark": lambda: {
        "QT_QPA_PLATFORMTHEME": "qt6ct", "XDG_CONFIG_HOME": None,
        "HOME": home("qt6ct-dark", {".config/qt6ct/qt6ct.conf": QT6CT_DARK})},
    "kde-14pt-dark": lambda: {"HOME": home("kde", {".config/kdeglobals": KDE_DARK}),
                         "XDG_CONFIG_HOME": None, "XDG_CURRENT_DESKTOP": "KDE",
                         "KDE_SESSION_VERSION": "5"},
    "gtk-14pt-dark": lambda: {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark",
                              "NO_AT_BRIDGE": "1",
                         "HOME": home("gtk", {".config/gtk-3.0/settings.ini": GTK_FONT}),
                         "XDG_CONFIG_HOME": None},
}


class AnyPlatformTheme(Case):
    def controls_of(self, program, window):
        """Each control of the window by its role and name: its rectangle in the window and,
        for a label on a ground of the program's own and for a button, its pixels inside the
        edge, which follows the palette."""
        pixels = grab_pixels(self.window_of(program, "the screen", window))
        left, top, width, _ = extents(window)
        found = {}
        for control in find_all(window):
            if control.getRole() not in CONTROLS:
                continue
            x, y, w, h = extents(control)
            rows = None
            if control.name in OWN_GROUNDS or control.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                x0, x1 = x - left + EDGE, x - left + w - EDGE
                rows = [pixels[3 * ((y - top + row) * width + x0):
                               3 * ((y - top + row) * width + x1)]
                        for row in range(EDGE, h - EDGE)]
            # By the role itself: its name reads "push button" on one release, "button" on another.
            found[(int(control.getRole()), control.name)] = ((x - left, y - top, w, h), rows)
        return found

    def play_through(self, extra_env):
        """The controls of the three screens, from one game, the size of the refusal box and the
        platform theme plugins loaded."""
        program = self.start(extra_env)
        start = self.start_screen(program)
        shown = {"start": self.controls_of(program, start)}
        with open(f"/proc/{program.process.pid}/maps", encoding="utf-8") as maps:
            themes = set(re.findall(r"/platformthemes/(\S+)", maps.read()))
        set_text(find(start, pyatspi.ROLE_TEXT, "ボンバーナンバー"), "x")
        press(find(start, pyatspi.ROLE_PUSH_BUTTON, "ゲーム開始"))
        refusal = program.wait_dialog("the refusal box")
        box = extents(refusal)[2:]
        self.close_box(program, refusal)

        game = self.begin_game(program, "1", "3")
        wait_for("the start screen to go", lambda: program.windows() == [game])
        shown["game"] = self.controls_of(program, game)
        press(find(game, pyatspi.ROLE_PUSH_BUTTON, "＋"))
        bomb = self.explosion_screen(program)
        wait_for("the explosion screen over the screen",
                 lambda: extents(bomb)[:2] == (0, 0) and extents(bomb)[2] > 1000)
        shown["explosion"] = self.controls_of(program, bomb)
        press(find(bomb, pyatspi.ROLE_PUSH_BUTTON, "終了"))
        self.assertEqual(program.wait_exit(), 0)
        return shown, box, themes

    def test_the_programs_layout_under_every_theme(self):
        bare, bare_box, bare_themes = self.play_through({})
        for theme, env in THEMES.items():
            with self.subTest(theme=theme):
                themed, box, themes = self.play_through(env())
                start_button = (int(pyatspi.ROLE_PUSH_BUTTON), "ゲーム開始")
                # A theme of its own plugin shows by the plugin loaded: qt6ct with no settings
                # may look as a bare desktop does (it does on Debian 13).
                self.assertTrue(box != bare_box or themed["start"][start_button][1]
                                != bare["start"][start_button][1]
                                or themes - bare_themes,
                                "the theme reached the program: its plugin is loaded, or the "
                                "message box or the buttons follow it")
                for screen, controls in bare.items():
                    self.assertEqual(sorted(themed[screen]), sorted(controls), screen)
                    for control, (place, rows) in controls.items():
                        with self.subTest(screen=screen, control=control):
                            self.assertEqual(themed[screen][control][0], place,
                                             "the control's place and size")
                            self.assertTrue(control[0] != pyatspi.ROLE_LABEL or rows is None
                                            or themed[screen][control][1] == rows,
                                            "the label's text")
