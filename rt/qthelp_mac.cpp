// The help page's opener on macOS.
#include "rt/qthelp.h"

namespace rt {

QString QtHelp::defaultOpener() {
    return QStringLiteral("open");
}

} // namespace rt
