// Where the font system is not fontconfig (Windows, macOS), it starts up as it does.
#include "rt/fontconfiguration.h"

namespace rt {

void startLoadingFontConfiguration() {}

bool finishLoadingFontConfiguration() {
    return false;
}

} // namespace rt
