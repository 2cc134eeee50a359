"""The running program names its desktop entry, as docks and task bars read it: the class of its
X11 windows is the entry's StartupWMClass, and its Wayland app id, as the compositor hears it,
is the entry's name."""

import configparser
import os
import re
import subprocess
import tempfile

from harness import (TITLE, WAYLAND_DISPLAY, WORK, Case, WaylandCase, end_process, run,
                     wait_for, wayland_object)

ENTRY = os.environ["QUIBBET_DESKTOP_ENTRY"]


def desktop_entry():
    """The entry's name without ".desktop", and its [Desktop Entry] group."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(ENTRY, encoding="utf-8")
    return os.path.basename(ENTRY).removesuffix(".desktop"), entry["Desktop Entry"]


class NamesItsEntryOnX11(Case):
    def test_the_windows_class_is_the_entrys_startup_class(self):
        _, entry = desktop_entry()
        program = self.start()
        start = self.start_screen(program)
        window = self.window_of(program, "the start screen", start)
        found = re.search(r'= "([^"]*)", "([^"]*)"', run("xprop", "-id", str(window), "WM_CLASS"))
        self.assertIsNotNone(found, "the window has a WM_CLASS")
        self.assertEqual(found.group(2), entry.get("StartupWMClass"))


class NamesItsEntryOnWayland(WaylandCase):
    def test_the_app_id_is_the_entrys_name(self):
        name, _ = desktop_entry()
        # What the compositor receives from each client, through weston's debug interface.
        with tempfile.NamedTemporaryFile(dir=WORK, suffix=".proto") as dump:
            env = dict(os.environ, WAYLAND_DISPLAY=WAYLAND_DISPLAY)
            listener = subprocess.Popen(
                ["weston-debug", "-o", dump.name, "proto"], stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            try:
                # Once the dump is under way, it shows another client's requests: those of a
                # listing of the debug interface's streams.
                def dumping():
                    subprocess.run(["weston-debug", "-l"], env=env, capture_output=True,
                                   check=True)
                    return os.path.getsize(dump.name) > 0
                wait_for("weston's protocol dump", dumping)
                program = self.start()
                self.start_screen(program)

                def app_ids():
                    with open(dump.name, encoding="utf-8", errors="replace") as log:
                        text = log.read()
                    # The client that titled a toplevel as the start screen is. Weston 14
                    # writes the client's process after it.
                    request = (r"client (\S+)(?: \(PID \d+\))? rq " +
                               wayland_object("xdg_toplevel") + r"\.")
                    titled = {found.group(1) for found in re.finditer(
                        request + r"set_title\(\"" + re.escape(TITLE) + r"\"\)", text)}
                    named = [(found.group(1), found.group(3)) for found in re.finditer(
                        request + r"set_app_id\(\"([^\"]*)\"\)", text)]
                    return [app_id for client, app_id in named if client in titled]
                ids = wait_for("the start screen's app id", app_ids)
            finally:
                end_process(listener)
        self.assertEqual(set(ids), {name})
