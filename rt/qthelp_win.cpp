// The help page's opener on Windows: none of its own, the shell's through QDesktopServices.
#include "rt/qthelp.h"

namespace rt {

QString QtHelp::defaultOpener() {
    return {};
}

} // namespace rt
