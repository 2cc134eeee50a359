#pragma once

#include <QPalette>
#include <QWidget>

namespace rt {

// Gives the widget an opaque ground in the colour, filled before anything of it is drawn.
inline void fillBackground(QWidget& widget, const QColor& colour) {
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, colour);
    widget.setPalette(p);
    widget.setAutoFillBackground(true);
}

} // namespace rt
