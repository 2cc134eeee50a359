/*
 * Converts layout measures in twips to whole pixels for the screen a widget is on. Each public
 * overload looks up that screen's logical DPI once, then scales horizontal values by its x and
 * vertical ones by its y; place applies the result to a control.
 */
#include "rt/twips.h"

#include <QScreen>
#include <QWidget>
#include <cmath>

namespace rt::twips {

namespace {

struct Dpi {
    qreal x;
    qreal y;
};

Dpi logicalDpi(const QWidget& on) {
    const QScreen* screen = on.screen();
    if (!screen)
        return {96, 96};
    return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
}

int toPixels(int twips, qreal dpi) {
    // At 96 dpi, 100 twips are 6.67 pixels and become 7. Halves go away from zero, so negative
    // positions mirror positive ones.
    return int(std::lround(twips * dpi / PerInch));
}

} // namespace

QRect toPixels(const QWidget& on, Rect r) {
    const Dpi dpi = logicalDpi(on);
    return {toPixels(r.left, dpi.x), toPixels(r.top, dpi.y), toPixels(r.width, dpi.x),
            toPixels(r.height, dpi.y)};
}

QSize toPixels(const QWidget& on, Size s) {
    const Dpi dpi = logicalDpi(on);
    return {toPixels(s.width, dpi.x), toPixels(s.height, dpi.y)};
}

QPoint toPixels(const QWidget& on, Point p) {
    const Dpi dpi = logicalDpi(on);
    return {toPixels(p.x, dpi.x), toPixels(p.y, dpi.y)};
}

void place(QWidget& control, Rect r) {
    control.setGeometry(toPixels(control, r));
}

} // namespace rt::twips
