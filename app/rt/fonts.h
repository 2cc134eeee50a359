#pragma once

#include <QFont>

namespace rt {

// "ＭＳ Ｐゴシック" at the given size, regular weight, or the first installed of the families that
// stand in for it on Linux (IPAPGothic from fonts-ipafont-gothic, then Noto Sans CJK JP).
// Needs the application object.
QFont designFont(qreal pointSize);

// The run time's default font for controls with no font of their own: 9 points.
QFont defaultFont();

} // namespace rt
