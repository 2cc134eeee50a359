#pragma once

#include <QColor>

namespace common {

// The ground of the title label that the start and game screens show at their top.
inline const QColor TitleColour(255, 224, 192);

} // namespace common
