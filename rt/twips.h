#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Every position and size of the program's windows and controls is given in twips. This is the
// one place that turns them into Qt's device-independent pixels, at 15 twips per pixel; Qt's own
// scaling then takes care of high-density screens.
namespace rt::twips {

inline constexpr int PerPixel = 15;

struct Rect {
    int left;
    int top;
    int width;
    int height;
};

struct Size {
    int width;
    int height;
};

struct Point {
    int x;
    int y;
};

QRect toPixels(Rect r);
QSize toPixels(Size s);
QPoint toPixels(Point p);

// Puts a control at its place and size in the layout.
void place(QWidget& control, Rect r);

} // namespace rt::twips
