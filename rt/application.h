#pragma once

#include <QApplication>
#include <functional>

namespace rt {

struct Services;

// Where the desktop session has no session bus (DBUS_SESSION_BUS_ADDRESS unset or empty, and no
// bus of the user's at $XDG_RUNTIME_DIR/bus), says so to D-Bus, so that Qt's accessibility
// bridge, asking for the session bus, finds none at once instead of having libdbus start a
// dbus-launch and a dbus-daemon for the X display, which would outlive the program. Programs
// started from here inherit the same. Call before the application is made; where a session bus
// exists, nothing changes.
void disableSessionBusAutolaunch();

// The program's QApplication: the run time's default font, screen readers' view of forms,
// labels, text boxes, pictures, lines and announcers, and a last net for a C++ exception that
// slipped past every handler's dispatch.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    // Runs the start-up procedure through dispatch, then the event loop unless the program has
    // already ended. Returns the exit status.
    int run(Services& services, const std::function<void()>& startUp);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    Services* m_services = nullptr;
};

} // namespace rt
