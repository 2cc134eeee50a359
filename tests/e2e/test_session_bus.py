"""The program and the D-Bus session bus: where the desktop session has none, the program starts
none (libdbus would otherwise autolaunch a dbus-launch and a dbus-daemon for the X display, which
outlive the program); where one is at $XDG_RUNTIME_DIR/bus without being named, screen readers
still reach the program through it."""

import os
import re
import signal
import tempfile

import pyatspi

from harness import WORK, Case, has_state, key, wait_for, x_windows_of


def autolaunched():
    """The dbus-launch processes of this X display, and the dbus-daemon processes they forked,
    by process id."""
    display = os.environ["DISPLAY"].encode()
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                command = cmdline.read().split(b"\0")
            with open(f"/proc/{pid}/environ", "rb") as environ:
                variables = environ.read().split(b"\0")
        except OSError:
            continue
        name = os.path.basename(command[0])
        if b"DISPLAY=" + display in variables and (
                name == b"dbus-launch" or (name == b"dbus-daemon" and b"--fork" in command)):
            found.add(int(pid))
    return found


class SessionBus(Case):
    def runtime_folder(self):
        folder = tempfile.mkdtemp(dir=WORK)
        os.chmod(folder, 0o700)
        return folder

    def play_and_close(self, program):
        """Closes the start screen from the keyboard, as a player would; the program ends."""
        window = wait_for("the start screen's X window", lambda: x_windows_of(program.process.pid))
        self.wait_focus(window[0], "the start screen to get the keyboard")
        key("alt+F4")
        self.assertEqual(program.wait_exit(), 0)

    def test_no_session_bus_starts_none(self):
        env = {"DBUS_SESSION_BUS_ADDRESS": None, "AT_SPI_BUS_ADDRESS": None,
               "XDG_RUNTIME_DIR": self.runtime_folder()}
        # With no bus to answer it, Qt 6.8's platform services keep the call they make at start
        # for good: the leak suppression that names them needs the whole stack of each
        # allocation, which the sanitizer tree records here only, as it is slow.
        sanitizer = os.environ.get("ASAN_OPTIONS")
        if sanitizer:
            env["ASAN_OPTIONS"] = sanitizer + ":fast_unwind_on_malloc=0"
        program = self.start(env, accessible=False)
        try:
            self.play_and_close(program)
            self.assertEqual(autolaunched(), set(), "D-Bus processes outlive the program")
        finally:
            for pid in autolaunched():
                os.kill(pid, signal.SIGTERM)

    def test_a_bus_in_the_runtime_folder_still_serves_screen_readers(self):
        address = re.match(r"unix:path=([^,;]+)", os.environ["DBUS_SESSION_BUS_ADDRESS"])
        self.assertTrue(address, "the session bus listens on a socket file")
        folder = self.runtime_folder()
        # libdbus takes no symbolic link there; another name of the socket file is the same
        # socket.
        os.link(address.group(1), os.path.join(folder, "bus"))
        program = self.start({"DBUS_SESSION_BUS_ADDRESS": None, "AT_SPI_BUS_ADDRESS": None,
                              "XDG_RUNTIME_DIR": folder})
        start = self.start_screen(program)
        wait_for("the start screen to be active", lambda: has_state(start, pyatspi.STATE_ACTIVE))
        self.play_and_close(program)
        self.assertEqual(autolaunched(), set())
