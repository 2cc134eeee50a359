// The session-bus guard where desktops use D-Bus: Linux and the BSDs.
#include "rt/sessionbus.h"

#include <QByteArray>
#include <QtGlobal>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

void disableSessionBusAutolaunch() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // The bus that libdbus takes when no address is given: a socket of the user's there, not a
    // link to one.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus = {};
    if (!runtime.isEmpty() && ::lstat((runtime + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode) && bus.st_uid == ::getuid())
        return;
    // An address of a kind that libdbus does not know: connecting to it fails at once, and
    // nothing is autolaunched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace rt
