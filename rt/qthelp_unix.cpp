// The help page's opener on Linux and the BSDs: the freedesktop.org one.
#include "rt/qthelp.h"

namespace rt {

QString QtHelp::defaultOpener() {
    return QStringLiteral("xdg-open");
}

} // namespace rt
