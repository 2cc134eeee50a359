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

// The text colour of a default desktop's palette, the one the program's own grounds are read in.
inline const QColor DefaultTextColour(Qt::black);

// Draws the widget's window text (a label's caption, a line) in the default text colour whatever
// the desktop's colour scheme: it lies on a ground of the program's own, which a dark scheme
// does not darken.
inline void fixTextColour(QWidget& widget) {
    QPalette p = widget.palette();
    p.setColor(QPalette::WindowText, DefaultTextColour);
    widget.setPalette(p);
}

} // namespace rt
