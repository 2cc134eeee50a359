/*
 * Places a one-pixel-high widget between two points given in twips and fills it with its palette's
 * text colour.
 */
#include "rt/line.h"

#include "rt/background.h"

#include <QPainter>

namespace rt {

Line::Line(QWidget* parent, twips::Point from, twips::Point to)
    : QWidget(parent) {
    Q_ASSERT(from.y == to.y);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fixTextColour(*this);
    const QPoint start = twips::toPixels(*this, from);
    const QPoint end = twips::toPixels(*this, to);
    // Both end pixels count: 10 to 50 is 41 wide.
    setGeometry(start.x(), start.y(), end.x() - start.x() + 1, 1);
}

void Line::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::WindowText));
}

} // namespace rt
