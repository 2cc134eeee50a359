#pragma once

namespace rt {

// Where the desktop session has no session bus (DBUS_SESSION_BUS_ADDRESS unset or empty, and no
// bus of the user's at $XDG_RUNTIME_DIR/bus), says so to D-Bus, so that Qt's accessibility
// bridge, asking for the session bus, finds none at once instead of having libdbus start a
// dbus-launch and a dbus-daemon for the X display, which would outlive the program. Programs
// started from here inherit the same. Call before the application is made; where a session bus
// exists, nothing changes. Written for the desktops that use D-Bus (sessionbus_unix.cpp);
// nothing to do on Windows and macOS (sessionbus_other.cpp).
void disableSessionBusAutolaunch();

} // namespace rt
