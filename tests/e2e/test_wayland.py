"""The program on weston, through Qt's Wayland platform: its windows as the Wayland protocol
describes them to the compositor. Screenshots of the output are kept."""

import re
import subprocess

import pyatspi

from harness import WaylandCase, extents, find, press, wait_for, wayland_screenshot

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


class OnWayland(WaylandCase):
    def test_fixed_sizes_and_a_box_that_belongs_to_the_game_screen(self):
        program = self.start()
        start_size = "%d, %d" % extents(self.start_screen(program))[2:]
        game = self.begin_game(program, "21", "3")
        wait_for("the start screen to go", lambda: program.windows() == [game])
        game_size = "%d, %d" % extents(game)[2:]
        wayland_screenshot("wayland-game")

        # Each screen asks for a minimum size equal to its maximum, its client area's.
        toplevels = self.toplevel_requests(program)
        sizes = {toplevel: (requests.get("set_min_size"), requests.get("set_max_size"))
                 for toplevel, requests in toplevels.items()}
        self.assertIn((start_size, start_size), sizes.values(), sizes)
        self.assertIn((game_size, game_size), sizes.values(), sizes)
        game_toplevel = next(t for t, size in sizes.items() if size[0] == game_size)

        # The hand-over box is a toplevel whose parent is the game screen's.
        press(find(game, pyatspi.ROLE_PUSH_BUTTON, "次の人へ"))
        box = self.wait_hand_over(program)
        parents = wait_for("the box's toplevel", lambda: [
            requests["set_parent"] for toplevel, requests in self.toplevel_requests(program).items()
            if "set_parent" in requests])
        self.assertEqual(parents, [f"xdg_toplevel@{game_toplevel}"])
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
                toplevel = wait_for("the full-screen toplevel", lambda: [
                    t for t, requests in self.toplevel_requests(program).items()
                    if "set_fullscreen" in requests])[0]
                surface = self.surface_of(program, toplevel)
                sizes = wait_for("the compositor's full-screen size", lambda: [
                    (int(width), int(height)) for width, height in re.findall(
                        rf"xdg_toplevel@{toplevel}\.configure\((\d+), (\d+), array\[[1-9]",
                        self.log(program))])
                self.assertEqual(sizes[-1], OUTPUT)
                def window_geometry():
                    return re.findall(
                        rf"-> xdg_surface@{surface}\.set_window_geometry\(([^)]*)\)",
                        self.log(program))[-1]
                whole = "0, 0, {}, {}".format(*OUTPUT)
                try:
                    wait_for("the window's geometry at that size",
                             lambda: window_geometry() == whole, timeout=5)
                except AssertionError:
                    pass
                self.assertEqual(window_geometry(), whole)

                shot = wayland_screenshot(f"wayland-explosion-{scale}x")
                self.assertEqual(colours(shot, 0, 0, OUTPUT[0], 100), {RED})
                if scale not in ROW_SHORT:
                    self.assertEqual(colours(shot, 0, OUTPUT[1] - 1, OUTPUT[0], 1), {RED})
                # Ended from outside, so that the next scale's window is the only one: at its
                # own end on Wayland, Qt 6.4 leaves the objects it bound at its start to the
                # leak checker of the sanitizer build.
                program.end()

    @staticmethod
    def log(program):
        with open(program.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def surface_of(self, program, toplevel):
        """The xdg_surface whose role the toplevel is (the latest of that number: the numbers
        of objects that have gone are given anew)."""
        return re.findall(rf"-> xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@{toplevel}\)",
                          self.log(program))[-1]

    def toplevel_requests(self, program):
        """For each xdg_toplevel the program made, the arguments of the last request of each
        name it sent for it."""
        found = {}
        for toplevel, request, arguments in self.requests(program, "xdg_toplevel"):
            found.setdefault(toplevel, {})[request] = arguments
        return found
