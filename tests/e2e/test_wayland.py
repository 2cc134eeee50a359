"""The program on weston, through Qt's Wayland platform: its windows as the Wayland protocol
describes them to the compositor. Screenshots of the output are kept."""

import re
import subprocess

import pyatspi

from harness import (WaylandCase, extents, find, press, wait_for, wayland_object,
                     wayland_screenshot)

RED = bytes((255, 0, 0))
OUTPUT = (1280, 1024)
# At these scales the output's pixels make no whole number of device-independent pixels, and Qt
# draws a window in whole ones: at 3, 427 x 341 of them, a buffer of 1281 x 1023 for the output's
# 1280 x 1024, whose last row is left to the compositor. Nothing in Qt's Wayland platform lets a
# program draw it.
ROW_SHORT = {"3"}


def colours(path, x, y, width, height):
    """The colours of a rectangle of a picture file, each as RGB bytes."""
    pixels = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "-depth",
                             "8", "rgb:-"], check=True, capture_output=True).stdout
    return {pixels[i:i + 3] for i in range(0, len(pixels), 3)}


class Toplevel:
    """One xdg_toplevel the program made, from its creation to its end: its number, its
    xdg_surface's, the arguments of the last request of each name it sent for it, every
    configure the compositor sent it as (width, height, whether any state was set), and each
    window geometry its surface gave, as the text of the arguments."""

    def __init__(self, number, surface):
        self.number, self.surface = number, surface
        self.requests, self.configures, self.geometries = {}, [], []

    def fixed_size(self):
        """The size it asks for as both its least and its most, or None if it asks for none."""
        least, most = self.requests.get("set_min_size"), self.requests.get("set_max_size")
        return tuple(int(n) for n in least.split(", ")) if least and least == most else None

    def geometry_size(self):
        return tuple(int(n) for n in self.geometries[-1].split(", ")[2:]) \
            if self.geometries else None


class OnWayland(WaylandCase):
    def test_fixed_sizes_and_a_box_that_belongs_to_the_game_screen(self):
        program = self.start()
        start_size = extents(self.start_screen(program))[2:]
        game = self.begin_game(program, "21", "3")
        wait_for("the start screen to go", lambda: program.windows() == [game])
        game_size = extents(game)[2:]
        wayland_screenshot("wayland-game")

        # The start screen's toplevel, then the game screen's, once each surface has given its
        # window's geometry: the client area with the frame that Qt draws around it.
        def screens():
            made = self.toplevels(program)[:2]
            return made if len(made) == 2 and all(t.geometries for t in made) else None
        start_toplevel, game_toplevel = wait_for("both screens' window geometry", screens)
        # Each asks for one size as both its least and its most, so that it cannot be resized:
        # its client area's. Qt 6.8 counts the frame in, as the geometry does, where Qt 6.4
        # leaves it out; either way, the same frame for both screens.
        fixed = [(t.fixed_size(), t.geometry_size(), content) for t, content in
                 ((start_toplevel, start_size), (game_toplevel, game_size))]
        for size, geometry, content in fixed:
            self.assertIn(size, {content, geometry}, fixed)
        self.assertEqual(len({(size[0] - content[0], size[1] - content[1])
                              for size, _, content in fixed}), 1, fixed)

        # The hand-over box is a toplevel whose parent is the game screen's.
        press(find(game, pyatspi.ROLE_PUSH_BUTTON, "次の人へ"))
        box = self.wait_hand_over(program)
        parents = wait_for("the box's toplevel", lambda: [
            t.requests["set_parent"] for t in self.toplevels(program)
            if "set_parent" in t.requests])
        self.assertEqual(len(parents), 1, parents)
        self.assertRegex(parents[0], "^" + wayland_object("xdg_toplevel", game_toplevel.number)
                         + "$")
        wayland_screenshot("wayland-hand-over")
        self.close_box(program, box)

    def test_the_explosion_covers_the_output_at_every_scale(self):
        for scale in ("1", "1.25", "1.5", "2", "3"):
            with self.subTest(scale=scale):
                program = self.start({"QT_SCALE_FACTOR": scale})
                game = self.begin_game(program, "1", "3")
                press(find(game, pyatspi.ROLE_PUSH_BUTTON, "＋"))
                self.explosion_screen(program)

                # The full-screen toplevel, the compositor's size for it, and the part of its
                # surface that the program says is the window.
                def full_screen():
                    return [t for t in self.toplevels(program)
                            if "set_fullscreen" in t.requests][-1]
                wait_for("the full-screen toplevel", full_screen)
                sizes = wait_for("the compositor's full-screen size", lambda: [
                    (width, height) for width, height, states in full_screen().configures
                    if states])
                self.assertEqual(sizes[-1], OUTPUT)
                whole = "0, 0, {}, {}".format(*OUTPUT)
                try:
                    wait_for("the window's geometry at that size",
                             lambda: full_screen().geometries[-1] == whole, timeout=5)
                except AssertionError:
                    pass
                self.assertEqual(full_screen().geometries[-1], whole)

                # The compositor puts the window over its panel once it has taken the window's
                # full-screen frame, which may come a little after the program sent it.
                def screenshot():
                    return wayland_screenshot(f"wayland-explosion-{scale}x")
                try:
                    wait_for("the output covered by the window",
                             lambda: colours(screenshot(), 0, 0, OUTPUT[0], 100) == {RED})
                except AssertionError:
                    pass
                shot = screenshot()
                self.assertEqual(colours(shot, 0, 0, OUTPUT[0], 100), {RED})
                if scale not in ROW_SHORT:
                    self.assertEqual(colours(shot, 0, OUTPUT[1] - 1, OUTPUT[0], 1), {RED})
                # Ended from outside, so that the next scale's window is the only one: at its
                # own end on Wayland, Qt 6.4 leaves the objects it bound at its start to the
                # leak checker of the sanitizer build.
                program.end()

    # A line of the program's protocol dump about an xdg_surface or xdg_toplevel: a request
    # (" -> ") or an event, the object, the message and its arguments.
    LINE = re.compile(r"(-> )?(?:" + wayland_object("xdg_surface") + "|" +
                      wayland_object("xdg_toplevel") + r")\.(\w+)\((.*)\)\s*$")
    NEW_TOPLEVEL = re.compile(r"new id " + wayland_object("xdg_toplevel"))

    def toplevels(self, program):
        """Every xdg_toplevel the program made, in order (the numbers of objects that have
        gone are given anew)."""
        made, living, surfaces = [], {}, {}
        with open(program.log_path, encoding="utf-8", errors="replace") as log:
            for line in log:
                found = self.LINE.search(line)
                if not found:
                    continue
                request, surface, number, message, arguments = found.groups()
                if surface and request and message == "get_toplevel":
                    toplevel = Toplevel(self.NEW_TOPLEVEL.search(arguments).group(1), surface)
                    made.append(toplevel)
                    living[toplevel.number] = surfaces[surface] = toplevel
                elif surface and request and message == "set_window_geometry":
                    if surface in surfaces:
                        surfaces[surface].geometries.append(arguments)
                elif number in living and request:
                    living[number].requests[message] = arguments
                elif number in living and message == "configure":
                    width, height, states = re.match(r"(\d+), (\d+), array\[(\d+)\]",
                                                     arguments).groups()
                    living[number].configures.append((int(width), int(height), states != "0"))
        return made
