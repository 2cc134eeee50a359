"""How long the real-window cases may wait, on this machine and for this build.

Every deadline of the cases is a time that an idle machine with a plain build meets with room to
spare, stretched by within(): a wait still ends as soon as what it waits for is there, so only a
failure is reported later.
"""

import os


def _factor():
    """QUIBBET_DEADLINE_FACTOR where it is set. Unset, 1 on a machine that gives these tests four
    cores or more and is not busy as they start, and 2 on one that gives fewer or has more work
    waiting than it has cores. Either way multiplied by the build's own slowness,
    QUIBBET_BUILD_SLOWNESS, which the build tree sets (3 for the sanitizer tree)."""
    given = os.environ.get("QUIBBET_DEADLINE_FACTOR")
    if given:
        machine = float(given)
    else:
        cores = len(os.sched_getaffinity(0))
        busy = os.getloadavg()[0] > (os.cpu_count() or 1)
        machine = 2.0 if cores < 4 or busy else 1.0
    return machine * float(os.environ.get("QUIBBET_BUILD_SLOWNESS") or 1)


FACTOR = _factor()


def within(seconds):
    """A deadline of so many seconds on an idle machine, as it is here."""
    return seconds * FACTOR
