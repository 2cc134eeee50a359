#pragma once

namespace rt {

// Where the desktop session has no session bus (DBUS_SESSION_BUS_ADDRESS unset or empty, and no
// bus of the user's at $XDG_RUNTIME_DIR/bus), tells D-Bus there is none, so that Qt's
// accessibility bridge does not make libdbus start a dbus-launch and a dbus-daemon that would
// outlive the program. Programs started from here inherit that. Call before the application is
// made. Changes nothing where a session bus exists, nor on Windows and macOS
// (sessionbus_other.cpp).
void disableSessionBusAutolaunch();

} // namespace rt
