"""Dark colour schemes as players' desktops set them: KDE's Breeze Dark from kdeglobals, GTK's
Adwaita dark through Qt's GTK platform theme, and the Adwaita dark style. On each, the texts the
program draws on its own grounds stay readable, measured from the screen: every label's text,
the line over the bomb picture and the sound word stand out from their grounds by a contrast of
at least 4.5:1. The buttons follow the scheme."""

import os
import statistics

import pyatspi

from harness import (WORK, Case, extents, find, find_all, grab_pixels, keep_screen, outer_geometry,
                     press, wait_for, x_geometry)

MINIMUM_CONTRAST = 4.5
# At the desktop's usual 96 dpi.
TWIPS_PER_PIXEL = 15

# Breeze Dark's colours, as Plasma writes them to ~/.config/kdeglobals.
BREEZE_DARK = """[General]
ColorScheme=BreezeDark

[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252

[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252

[Colors:View]
BackgroundAlternate=35,38,41
BackgroundNormal=27,30,32
ForegroundLink=29,153,243
ForegroundNormal=252,252,252
ForegroundVisited=155,89,182

[Colors:Window]
BackgroundAlternate=49,54,59
BackgroundNormal=42,46,50
ForegroundNormal=252,252,252
"""


def kde_home():
    """A home folder whose only setting is Breeze Dark in ~/.config/kdeglobals."""
    home = os.path.join(WORK, "kde-home")
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    with open(os.path.join(home, ".config", "kdeglobals"), "w") as out:
        out.write(BREEZE_DARK)
    return home


# Each scheme as a player's desktop hands it to a Qt program. Qt's KDE theme, part of Qt itself,
# reads kdeglobals where the session says it is Plasma's (XDG_CURRENT_DESKTOP and the
# KDE_SESSION_VERSION that Plasma sets). The GTK that the GTK theme loads would register the
# process on the accessibility bus a second time, as an application of its own with no windows
# (NO_AT_BRIDGE keeps it off): the cases find the program's by its process.
SCHEMES = {
    "kde-breeze-dark": lambda: {"HOME": kde_home(), "XDG_CONFIG_HOME": None,
                                "XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"},
    "gtk-adwaita-dark": lambda: {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark",
                                 "NO_AT_BRIDGE": "1"},
    "adwaita-dark-style": lambda: {"QT_STYLE_OVERRIDE": "adwaita-dark"},
}


def luminance(pixel):
    """The relative luminance of an sRGB colour, as the WCAG contrast ratio reckons it."""
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in pixel)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    light, dark = max(a, b), min(a, b)
    return (light + 0.05) / (dark + 0.05)


class Pixels:
    """A window's picture, read from the X server."""

    def __init__(self, window):
        self.width = x_geometry(window)[2]
        self.data = grab_pixels(window)

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def box(self, left, top, width, height):
        return [self.at(x, y) for y in range(top, top + height)
                for x in range(left, left + width)]


def text_contrast(pixels):
    """The contrast of a text with its ground, from the pixels of its box: the ground is the
    median luminance there (the letters cover less than half of it), the text the luminance
    farthest from it."""
    lums = [luminance(p) for p in pixels]
    ground = statistics.median(lums)
    return max(contrast(ground, lum) for lum in lums)


class DarkSchemes(Case):
    def measure_labels(self, program, window, inside=0):
        """Each label of the window: the contrast of its text with its ground."""
        pixels = Pixels(self.window_of(program, "the screen", window))
        left, top, width, height = extents(window)
        found = {}
        for label in find_all(window, pyatspi.ROLE_LABEL):
            if not label.name:
                continue
            x, y, w, h = extents(label)
            # Only what the window shows of it, inside its edge.
            x0, y0 = max(x - left, 0) + inside, max(y - top, 0) + inside
            x1 = min(x - left + w, width) - inside
            y1 = min(y - top + h, height) - inside
            found[label.name] = text_contrast(pixels.box(x0, y0, x1 - x0, y1 - y0))
        return pixels, found

    def assert_readable(self, scheme, screen, contrasts):
        for name, ratio in contrasts.items():
            with self.subTest(scheme=scheme, screen=screen, label=name):
                self.assertGreaterEqual(round(ratio, 2), MINIMUM_CONTRAST,
                                        f"{name}: {ratio:.2f}:1")

    def assert_dark_button(self, program, window, name):
        """The scheme reached the program: the button is drawn dark, as the scheme's."""
        pixels = Pixels(self.window_of(program, "the screen", window))
        left, top = extents(window)[:2]
        x, y, w, h = extents(find(window, pyatspi.ROLE_PUSH_BUTTON, name))
        face = statistics.median(luminance(p) for p in pixels.box(x - left + 3, y - top + 3,
                                                                   w - 6, h - 6))
        self.assertLess(face, 0.1, f"the button {name} is not dark: the scheme did not apply")

    def test_texts_on_the_programs_grounds(self):
        for scheme, env in SCHEMES.items():
            with self.subTest(scheme=scheme):
                program = self.start(env())
                start = self.start_screen(program)
                self.assert_dark_button(program, start, "ゲーム開始")
                _, found = self.measure_labels(program, start, inside=2)
                self.assertEqual(len(found), 5, sorted(found))
                self.assert_readable(scheme, "start", found)
                keep_screen(f"start-{scheme}",
                            crop=outer_geometry(self.window_of(program, "the start screen",
                                                               start)))

                game = self.begin_game(program, "1", "3")
                wait_for("the start screen to go", lambda: program.windows() == [game])
                pixels, found = self.measure_labels(program, game)
                self.assertEqual(len(found), 3, sorted(found))
                # The line over the picture, against the rim above it and the pot below.
                y = round(1944 / TWIPS_PER_PIXEL)
                xs = range(round(564 / TWIPS_PER_PIXEL), round(1920 / TWIPS_PER_PIXEL) + 1)
                line = statistics.median(luminance(pixels.at(x, y)) for x in xs)
                for side, dy in (("above", -1), ("below", 1)):
                    ground = statistics.median(luminance(pixels.at(x, y + dy)) for x in xs)
                    found[f"the line, against the picture {side}"] = contrast(line, ground)
                self.assert_readable(scheme, "game", found)
                keep_screen(f"game-{scheme}",
                            crop=outer_geometry(self.window_of(program, "the game screen", game)))

                press(find(game, pyatspi.ROLE_PUSH_BUTTON, "＋"))
                bomb = self.explosion_screen(program)
                wait_for("the explosion screen over the screen",
                         lambda: extents(bomb)[:2] == (0, 0) and extents(bomb)[2] > 1000)
                _, found = self.measure_labels(program, bomb)
                self.assertEqual(list(found), ["う゛ぉーーーん"])
                self.assert_readable(scheme, "explosion", found)
                press(find(bomb, pyatspi.ROLE_PUSH_BUTTON, "終了"))
                self.assertEqual(program.wait_exit(), 0)
