"""The program on weston, through Qt's Wayland platform: its windows as the Wayland protocol
describes them to the compositor. Screenshots of the output are kept."""

import pyatspi

from harness import WaylandCase, find, press, wait_for, wayland_screenshot


class OnWayland(WaylandCase):
    def test_fixed_sizes_and_a_box_that_belongs_to_the_game_screen(self):
        program = self.start()
        game = self.begin_game(program, "21", "3")
        wait_for("the start screen to go", lambda: program.windows() == [game])
        wayland_screenshot("wayland-game")

        # Each screen asks for a minimum size equal to its maximum, its client area's.
        toplevels = self.toplevel_requests(program)
        sizes = {toplevel: (requests.get("set_min_size"), requests.get("set_max_size"))
                 for toplevel, requests in toplevels.items()}
        self.assertIn(("250, 198", "250, 198"), sizes.values(), sizes)
        self.assertIn(("167, 232", "167, 232"), sizes.values(), sizes)
        game_toplevel = next(t for t, size in sizes.items() if size[0] == "167, 232")

        # The hand-over box is a toplevel whose parent is the game screen's.
        press(find(game, pyatspi.ROLE_PUSH_BUTTON, "次の人へ"))
        box = self.wait_hand_over(program)
        parents = wait_for("the box's toplevel", lambda: [
            requests["set_parent"] for toplevel, requests in self.toplevel_requests(program).items()
            if "set_parent" in requests])
        self.assertEqual(parents, [f"xdg_toplevel@{game_toplevel}"])
        wayland_screenshot("wayland-hand-over")
        self.close_box(program, box)

    def toplevel_requests(self, program):
        """For each xdg_toplevel the program made, the arguments of the last request of each
        name it sent for it."""
        found = {}
        for toplevel, request, arguments in self.requests(program, "xdg_toplevel"):
            found.setdefault(toplevel, {})[request] = arguments
        return found
