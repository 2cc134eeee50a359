#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Every position and size of the program's windows and controls is given in twips, 1/1440 inch.
// This is the one place that turns them into Qt's device-independent pixels, by the logical DPI
// of the screen the widget shows on: 15 twips to the pixel at 96 dpi, 12 at 120, 10 at 144. With
// Qt's high-DPI scaling the logical DPI stays 96 and Qt's scale takes care of the screen's
// density; with scaling off, or with a scale rounded down to 1, it is the desktop's font DPI, to
// which the point-sized fonts grow, and the layout grows with them. Each value is rounded to the
// nearest pixel on its own.
namespace rt::twips {

inline constexpr int PerInch = 1440;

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

// In pixels of the screen that `on` shows on (for a window not shown yet, the screen it will
// open on).
QRect toPixels(const QWidget& on, Rect r);
QSize toPixels(const QWidget& on, Size s);
QPoint toPixels(const QWidget& on, Point p);

// Puts a control at its place and size in the layout.
void place(QWidget& control, Rect r);

} // namespace rt::twips
