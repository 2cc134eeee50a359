#include "rt/twips.h"

#include <QWidget>
#include <cmath>

namespace rt::twips {

namespace {

int toPixels(int twips) {
    return int(std::lround(double(twips) / PerPixel));
}

} // namespace

QRect toPixels(Rect r) {
    return {toPixels(r.left), toPixels(r.top), toPixels(r.width), toPixels(r.height)};
}

QSize toPixels(Size s) {
    return {toPixels(s.width), toPixels(s.height)};
}

QPoint toPixels(Point p) {
    return {toPixels(p.x), toPixels(p.y)};
}

void place(QWidget& control, Rect r) {
    control.setGeometry(toPixels(r));
}

} // namespace rt::twips
