// The session-bus guard on Windows and macOS, where Qt's accessibility uses no D-Bus.
#include "rt/sessionbus.h"

namespace rt {

void disableSessionBusAutolaunch() {}

} // namespace rt
