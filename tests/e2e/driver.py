"""Runs the real-window cases inside the private X and D-Bus session of run_e2e.sh.

Starts the accessibility bus, then every case of the test_*.py files beside this one, with an
overall deadline so that a hang fails the run instead of outliving it. Its deadlines grow as the
cases' do (deadlines.within).
"""

import os
import signal
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from deadlines import within  # noqa: E402

OVERALL_DEADLINE = within(600)


def start_accessibility_bus():
    launcher = subprocess.Popen(
        ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
        stdout=subprocess.DEVNULL)
    end = time.monotonic() + within(20)
    while time.monotonic() < end:
        answer = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        if answer.returncode == 0 and "unix:" in answer.stdout:
            return launcher
        time.sleep(0.1)
    launcher.kill()
    sys.exit("the accessibility bus did not start")


def on_overall_deadline(signum, frame):
    raise TimeoutError(f"the real-window cases ran past {OVERALL_DEADLINE:.0f} s")


def main():
    launcher = start_accessibility_bus()
    signal.signal(signal.SIGALRM, on_overall_deadline)
    signal.alarm(round(OVERALL_DEADLINE))
    try:
        # QUIBBET_E2E_PATTERN picks some of the files, for a quicker run while working on them.
        pattern = os.environ.get("QUIBBET_E2E_PATTERN", "test_*.py")
        suite = unittest.defaultTestLoader.discover(HERE, pattern=pattern, top_level_dir=HERE)
        started = time.monotonic()
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
        print(f"real-window cases took {time.monotonic() - started:.1f} s", flush=True)
        # Each skipped case as Qt Test reports a skipped row, so that the test command holds
        # both to tests/skips.allowed.
        for case, reason in result.skipped:
            print(f"SKIP   : {case.id()} {reason}", flush=True)
        return 0 if result.wasSuccessful() else 1
    finally:
        signal.alarm(0)
        launcher.terminate()
        try:
            launcher.wait(5)
        except subprocess.TimeoutExpired:
            launcher.kill()


if __name__ == "__main__":
    sys.exit(main())
