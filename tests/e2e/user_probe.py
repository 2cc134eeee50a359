"""Prints, as JSON, what the accessibility tree shows of one program's windows on the screen:
    user_probe.py PID
Run as the user whose session the program runs in, on that session's bus (the accessibility bus
of another user's session is closed to the test's own). For each window: its role and name, its
buttons and entry boxes with their places in screen pixels, the boxes' texts and which has the
focus, and its labels top to bottom."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


def place(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return [box.x, box.y, box.width, box.height]


def window_of(accessible):
    found = {"role": accessible.getRoleName(), "name": accessible.name, "buttons": {},
             "boxes": {}, "labels": []}
    labels = []
    for control in descendants(accessible):
        role = control.getRole()
        if role == pyatspi.ROLE_PUSH_BUTTON:
            found["buttons"][control.name] = place(control)
        elif role == pyatspi.ROLE_TEXT:
            found["boxes"][control.name] = {
                "text": control.queryText().getText(0, -1),
                "focused": control.getState().contains(pyatspi.STATE_FOCUSED),
                "place": place(control)}
        elif role == pyatspi.ROLE_LABEL:
            labels.append((place(control)[1], control.name))
    found["labels"] = [name for _, name in sorted(labels)]
    return found


def main():
    pid = int(sys.argv[1])
    windows = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
                windows.append(window_of(window))
    json.dump({"windows": windows}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
